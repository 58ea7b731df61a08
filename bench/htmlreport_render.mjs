// Times the studio report page of a year of 100,000 sessions in headless Chromium: from the
// start of navigation until the headline and the rows have first been painted, then a few
// interactions. For scale it times node's JSON.parse of the same rows written as one object a
// row, as the page once held them, and prints the ratio of the two.
// Usage: node htmlreport_render.mjs <bench_htmlreport program> [runs]
// With a page file instead of the program it times that page.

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
let file = join(work, 'year.html');
if (program.endsWith('.html')) {
  file = program;
} else {
  const started = performance.now();
  execFileSync(program, ['--write-report', file], { stdio: 'inherit' });
  console.log(`page written in ${(performance.now() - started).toFixed(0)} ms`);
}
console.log(`page of ${(statSync(file).size / 1e6).toFixed(1)} MB`);

// Runs in the page before its own program: the moment after the frame that first shows the
// headline and some rows (or, for a year, the month sections) has been painted.
function watchFirstPaint() {
  window.vokFirstPaint = new Promise(resolve => {
    const shown = () => {
      const lede = document.getElementById('lede'), host = document.getElementById('sessions-host');
      return lede !== null && lede.textContent !== '' && host !== null && host.firstElementChild !== null;
    };
    const observer = new MutationObserver(() => {
      if (!shown()) return;
      observer.disconnect();
      // The first callback runs before that frame's paint, the second one after it.
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
    });
    observer.observe(document, { childList: true, subtree: true });
  });
}

// Runs in the page: the filter typed letter by letter, taken back and cleared (short and long
// needles, one with a blank, one that matches nothing), first with every month closed, then
// with March (some 8,300 rows) opened afresh below the view, then with its rows in the view.
// Each keystroke is timed as a reader feels it, from a task that starts right after a frame
// until the frame that shows it has been painted (a task posted from that frame's animation
// callback runs once its rendering is done); and, as the last round timed it, from the start
// of a frame until two frames later, which can be no less than 33 ms. With `marked` each
// keystroke is marked for a trace instead.
async function typeAway(marked) {
  const afterPaint = () => new Promise(resolve => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const frame = () => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const timed = {}, add = (name, ms) => (timed[name] ||= []).push(ms);
  let n = 0;
  // Done, undone and done again, timed each way.
  const time = async (name, action, undo) => {
    await afterPaint();
    const start = performance.now();
    if (marked) performance.mark(`vok-key-${n}-start`);
    action();
    const painted = await afterPaint();
    if (marked) performance.mark(`vok-key-${n++}-end`);
    add(name + ', painted', painted - start);
    if (marked) return;
    undo();
    await frame();
    const begun = performance.now();
    action();
    await frame();
    add(name + ', two frames on', performance.now() - begun);
  };
  const march = () => document.querySelector('details[data-month="2025-03"]');
  const toggle = open => { const d = march(); d.open = open; d.dispatchEvent(new Event('toggle')); };
  toggle(false);
  await frame();
  const field = document.getElementById('q');
  const type = text => { field.value = text; field.dispatchEvent(new Event('input')); };
  const keystrokes = ['c', 'ca', 'caf', 'cafe', 'caf', 'ca', 'c', '', 'p', 'pe', 'per', 'pers',
    'perso', 'person', 'person ', 'person 0', 'person 07', 'person 07x', ''];
  const typed = async name => {
    for (let k = 0; k < keystrokes.length; k++)
      await time(name, () => type(keystrokes[k]), () => type(k > 0 ? keystrokes[k - 1] : ''));
  };
  await typed('keystrokes with every month closed');
  await time('open March', () => toggle(true), () => toggle(false));
  await typed('keystrokes with March open');
  if (!marked) add('rows drawn in March', march().querySelectorAll('tbody tr').length);
  field.focus();
  march().scrollIntoView();
  await frame();
  await typed('keystrokes with March open in view');
  window.scrollTo(0, 0);
  return timed;
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic'],
});
const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const painted = [], loaded = [], interactions = {};
let cpuFigures = {}, rowCells, keystrokeCpu = [];
try {
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.addInitScript(watchFirstPaint);
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    const times = await page.evaluate(async () => {
      const first = await window.vokFirstPaint;
      // Every row is read by now: the interactions below work on all of them.
      await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const navigation = performance.getEntriesByType('navigation')[0];
      return { painted: first, load: navigation.loadEventEnd, rows: ROWS.length,
        lede: document.getElementById('lede').textContent };
    });
    if (times.rows !== 100000) throw new Error(`expected 100000 rows, the page holds ${times.rows}`);
    painted.push(times.painted);
    loaded.push(times.load);
    if (run === 0)
      rowCells = JSON.parse(await page.evaluate(() =>
        JSON.stringify(Array.from({ length: ROWS.length }, (_, i) => row(i))
          .map(r => [r.d, r.p, r.c, r.n, r.k, r.s, r.t, r.a, r.i]))));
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
    const framed = await page.evaluate(typeAway, false);
    for (const [name, list] of Object.entries(framed)) (interactions[name] ||= []).push(...list);
    if (run === 0) console.log(`headline: ${times.lede}`);
    await page.close();
  }
  // The machine may be shared: the renderer's main-thread CPU time of one traced load tells
  // the work the page costs apart from waiting for a processor.
  const page = await browser.newPage();
  await page.addInitScript(watchFirstPaint);
  await browser.startTracing(page, { categories: ['devtools.timeline', 'toplevel'] });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await page.evaluate(() => window.vokFirstPaint);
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
  // The renderer main thread's CPU time from each keystroke until its frame was painted, in a
  // traced run: the work a keystroke costs apart from waiting for a processor.
  const typing = await browser.newPage();
  await typing.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await typing.evaluate(() => ROWS_READ);
  await typing.waitForFunction(() => foldedRows === ROWS.length);
  await browser.startTracing(typing, { categories: ['devtools.timeline', 'toplevel', 'blink.user_timing'] });
  await typing.evaluate(typeAway, true);
  const traced = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  const marks = {};
  for (const e of traced) {
    const m = /^vok-key-(\d+)-(start|end)$/.exec(e.name);
    if (m) (marks[m[1]] ||= {})[m[2]] = e.ts;
  }
  const typingThreads = new Set(traced.filter(e => e.ph === 'M' && e.name === 'thread_name' &&
    e.args.name === 'CrRendererMain').map(e => `${e.pid}:${e.tid}`));
  const tasks = traced.filter(e => e.ph === 'X' && e.tdur !== undefined &&
    typingThreads.has(`${e.pid}:${e.tid}`) && (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask'));
  keystrokeCpu = Object.values(marks).map(({ start, end }) => tasks
    .filter(e => e.ts + e.dur > start && e.ts < end).reduce((sum, e) => sum + e.tdur / 1000, 0));
  await typing.close();
} finally {
  await browser.close();
}
// The same machine's speed at plain work on the same data, for reading the figures above:
// the rows written as the page once held them, one object a row with its texts escaped so
// that they cannot close the script element.
const source = readFileSync(file);
const decodeStart = performance.now();
source.toString('utf8');
const decoded = performance.now() - decodeStart;
const quote = text => JSON.stringify(text).replace(/[&<>]/g,
  c => '\\u' + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0'));
const rowObjects = '[' + rowCells.map(([d, p, c, n, k, s, t, a, i]) =>
  `{"d":"${d}","p":${quote(p)},"c":${quote(c)},"n":${quote(n)},"k":${quote(k)},` +
  `"s":${s},"t":${quote(t)},"a":${quote(a)},"i":${i}}`).join(',\n') + ']';
const parsed = [];
for (let run = 0; run < runs; run++) {
  const start = performance.now();
  if (JSON.parse(rowObjects).length !== rowCells.length) throw new Error('rows lost in parsing');
  parsed.push(performance.now() - start);
}

console.log(`navigation start to load event: median ${median(loaded).toFixed(0)} ms of ${runs} runs ` +
  `(${loaded.map(t => t.toFixed(0)).join(', ')})`);
console.log(`navigation start to headline and rows painted: median ${median(painted).toFixed(0)} ms ` +
  `(${painted.map(t => t.toFixed(0)).join(', ')})`);
for (const [name, list] of Object.entries(interactions))
  console.log(name.startsWith('rows ') ? `  ${name}: ${median(list)}`
    : `  ${name}: median ${median(list).toFixed(1)} ms` + (name.startsWith('keystrokes')
      ? `, max ${Math.max(...list).toFixed(1)} ms of ${list.length}` +
        (name.endsWith(', painted') ? '; goal < 50 ms' : '; at least 33 ms') : ''));
// Three groups of keystrokes in the order typeAway types them, 'open March' between the first two.
const perGroup = (keystrokeCpu.length - 1) / 3;
[['every month closed', keystrokeCpu.slice(0, perGroup)],
  ['March open', keystrokeCpu.slice(perGroup + 1, 2 * perGroup + 1)],
  ['March open in view', keystrokeCpu.slice(2 * perGroup + 1)]].forEach(([name, list]) =>
  console.log(`renderer main thread CPU per keystroke with ${name}, until painted: ` +
    `median ${median(list).toFixed(1)} ms, max ${Math.max(...list).toFixed(1)} ms of ${list.length}`));
console.log(`renderer main thread CPU for one load to first paint: ${cpuFigures.total.toFixed(0)} ms ` +
  `in all, parsing HTML ${(cpuFigures.ParseHTML || 0).toFixed(0)} ms, ` +
  `running the page's scripts ${(cpuFigures.EvaluateScript || 0).toFixed(0)} ms`);
console.log(`for scale, node on this machine: UTF-8 decoding the page ${decoded.toFixed(0)} ms, ` +
  `JSON.parse of its rows as ${(rowObjects.length / 1e6).toFixed(1)} M characters of row ` +
  `objects: median ${median(parsed).toFixed(0)} ms (${parsed.map(t => t.toFixed(0)).join(', ')})`);
console.log(`first paint / JSON.parse: ${(median(painted) / median(parsed)).toFixed(2)}x; goal at most 3x`);
rmSync(work, { recursive: true, force: true });
