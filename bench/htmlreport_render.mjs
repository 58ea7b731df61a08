// Times the studio report page of a year of 100,000 sessions in headless Chromium: from the
// start of navigation until the rendered page has been painted, then a few interactions.
// Usage: node htmlreport_render.mjs <bench_htmlreport program> [runs]

import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [program, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const web = join(fileURLToPath(new URL('.', import.meta.url)), '..', 'tests', 'web', 'package.json');
const { chromium } = createRequire(web)('playwright-core');

const work = mkdtempSync(join(tmpdir(), 'vok-report-render-'));
const file = join(work, 'year.html');
let started = performance.now();
execFileSync(program, ['--write-report', file], { stdio: 'inherit' });
console.log(`page written in ${(performance.now() - started).toFixed(0)} ms, ` +
  `${(statSync(file).size / 1e6).toFixed(1)} MB`);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic'],
});
const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const rendered = [], loaded = [], interactions = {};
let cpuFigures = {};
try {
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    // Two animation frames after load: the rendered page has been painted.
    const times = await page.evaluate(() => new Promise(resolve =>
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const navigation = performance.getEntriesByType('navigation')[0];
        resolve({ painted: performance.now(), load: navigation.loadEventEnd,
          rows: ROWS.length, lede: document.getElementById('lede').textContent });
      }))));
    if (times.rows !== 100000) throw new Error(`expected 100000 rows, the page holds ${times.rows}`);
    rendered.push(times.painted);
    loaded.push(times.load);
    const timed = await page.evaluate(() => {
      const time = action => { const t = performance.now(); action(); return performance.now() - t; };
      const field = document.getElementById('q');
      const type = text => time(() => { field.value = text; field.dispatchEvent(new Event('input')); });
      return {
        'type "c"': type('c'), 'type "cafe"': type('cafe'), 'clear search': type(''),
        'group by project': time(() => document.querySelector('#grouping [data-group="project"]').click()),
        'choose March': time(() => document.querySelector('#months [data-month="2025-03"]').click()),
        'sort March by Who': time(() => document.querySelector('#sessions-host th[data-sort="p"]').click()),
        'whole year': time(() => document.querySelector('#months [data-month=""]').click()),
        'open March': time(() => { const d = document.querySelector('details[data-month="2025-03"]'); d.open = true; d.dispatchEvent(new Event('toggle')); }),
      };
    });
    for (const [name, ms] of Object.entries(timed)) (interactions[name] ||= []).push(ms);
    if (run === 0) console.log(`headline: ${times.lede}`);
    await page.close();
  }
  // The machine may be shared: the renderer's main-thread CPU time of one traced load tells
  // the work the page costs apart from waiting for a processor.
  const page = await browser.newPage();
  await browser.startTracing(page, { categories: ['devtools.timeline', 'toplevel'] });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await page.evaluate(() => new Promise(resolve =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  const mainThreads = new Set(events.filter(e => e.ph === 'M' && e.name === 'thread_name' &&
    e.args.name === 'CrRendererMain').map(e => `${e.pid}:${e.tid}`));
  const cpu = { total: 0 };
  for (const e of events) {
    if (e.ph !== 'X' || e.tdur === undefined || !mainThreads.has(`${e.pid}:${e.tid}`)) continue;
    if (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask') cpu.total += e.tdur / 1000;
    if (e.name === 'ParseHTML' || e.name === 'EvaluateScript')
      cpu[e.name] = (cpu[e.name] || 0) + e.tdur / 1000;
  }
  cpuFigures = cpu;
  await page.close();
} finally {
  await browser.close();
}
console.log(`navigation start to load event: median ${median(loaded).toFixed(0)} ms of ${runs} runs ` +
  `(${loaded.map(t => t.toFixed(0)).join(', ')})`);
console.log(`navigation start to rendered and painted: median ${median(rendered).toFixed(0)} ms ` +
  `(${rendered.map(t => t.toFixed(0)).join(', ')}); goal under 1000 ms`);
for (const [name, list] of Object.entries(interactions))
  console.log(`  ${name}: median ${median(list).toFixed(1)} ms`);
console.log(`renderer main thread CPU for one load: ${cpuFigures.total.toFixed(0)} ms in all, ` +
  `parsing HTML ${(cpuFigures.ParseHTML || 0).toFixed(0)} ms, ` +
  `running the page's scripts ${(cpuFigures.EvaluateScript || 0).toFixed(0)} ms`);
// The same machine's speed at plain work on the same data, for reading the figures above.
const source = readFileSync(file);
const decodeStart = performance.now();
const whole = source.toString('utf8');
const decoded = performance.now() - decodeStart;
const open = '<script id="rows" type="application/json">';
const rowsText = whole.slice(whole.indexOf(open) + open.length, whole.indexOf('</script>', whole.indexOf(open)));
const parseStart = performance.now();
JSON.parse(rowsText);
console.log(`for scale, node on this machine: UTF-8 decoding the page ${decoded.toFixed(0)} ms, ` +
  `JSON.parse of its rows ${(performance.now() - parseStart).toFixed(0)} ms`);
rmSync(work, { recursive: true, force: true });
