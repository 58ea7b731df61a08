// Opens one studio report page in headless Chromium, as the browser test does, and prints what
// a reader sees first as one line of JSON: the title, the headline, the figures, the chart's
// bars and the breakdown's rows. Any script error or request beyond the page fails it.
// Usage: node read-page.mjs <page.html>

import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [file] = process.argv.slice(2);
if (!file) {
  console.error('usage: node read-page.mjs <page.html>');
  process.exit(2);
}

let playwright;
try {
  playwright = createRequire(join(fileURLToPath(new URL('.', import.meta.url)), 'package.json'))('playwright-core');
} catch {
  console.error('playwright-core is missing; run "npm ci" in tests/web');
  process.exit(77);
}

const profile = mkdtempSync(join(tmpdir(), 'vok-read-page-'));
const failures = [];
let browser;
try {
  browser = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic'],
  });
  const page = await browser.newPage();
  const url = pathToFileURL(resolve(file)).href;
  page.on('pageerror', error => failures.push(`script error: ${error.message}`));
  page.on('request', request => {
    if (request.url() !== url) failures.push(`fetched ${request.url()}`);
  });
  await page.goto(url);
  const all = selector => page.locator(selector).allTextContents();
  const seen = {
    title: await page.title(),
    lede: await page.locator('#lede').first().textContent(),
    figures: await page.locator('#figures .figure').evaluateAll(
      cells => cells.map(c => c.querySelector('.value').textContent + ' ' + c.querySelector('.caption').textContent)),
    bars: await page.locator('#chart .bar').count(),
    breakdown: await all('#breakdown tbody td:first-child'),
    failures,
  };
  console.log(JSON.stringify(seen));
} catch (error) {
  console.log(JSON.stringify({ failures: [...failures, `stopped: ${error.message}`] }));
} finally {
  if (browser) await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
