// Opens the studio report pages in headless Chromium and checks what a reader sees and can do.
// Usage: node report.test.mjs <page generator program> <output folder>
// Exits with 0 when every check passes, 1 otherwise, and prints one line per failed check.

import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [generator, folder] = process.argv.slice(2);
if (!generator || !folder) {
  console.error('usage: node report.test.mjs <page generator> <output folder>');
  process.exit(2);
}

let playwright;
try {
  playwright = createRequire(import.meta.url)('playwright-core');
} catch {
  console.error('FAIL: playwright-core is missing; run "npm ci" in tests/web (scripts/test does)');
  process.exit(1);
}

execFileSync(generator, [folder], { stdio: 'inherit' });

let checks = 0;
const failures = [];
function check(what, actual, expected) {
  checks++;
  const same = JSON.stringify(actual) === JSON.stringify(expected);
  if (!same) failures.push(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

const profile = mkdtempSync(join(tmpdir(), 'vok-report-chromium-'));
const browser = await playwright.chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic'],
});

async function open(name, prepare) {
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  const url = pathToFileURL(join(folder, name)).href;
  page.on('pageerror', error => failures.push(`${name}: script error: ${error.message}`));
  page.on('console', message => {
    if (message.type() === 'error') failures.push(`${name}: console error: ${message.text()}`);
  });
  // The page fetches nothing: any request beyond the page itself fails the test.
  page.on('request', request => {
    if (request.url() !== url) failures.push(`${name}: fetched ${request.url()}`);
  });
  await page.goto(url);
  // The rows are unpacked after loading; the page shows them once that is done.
  await page.evaluate(() => ROWS_READ);
  return page;
}

const text = (page, selector) => page.locator(selector).first().textContent();
const html = (page, selector) => page.locator(selector).first().innerHTML();
const hidden = (page, selector) => page.locator(selector).first().evaluate(e => e.hidden || e.closest('[hidden]') !== null);
const allText = (page, selector) => page.locator(selector).allTextContents();
const column = (page, n) => allText(page, `#sessions-host tbody tr td:nth-child(${n})`);
const heads = page => page.locator('#sessions-host th').evaluateAll(
  cells => cells.map(c => c.textContent + (c.getAttribute('aria-sort') ? ':' + c.getAttribute('aria-sort') : '')));
const figures = page => page.locator('#figures .figure').evaluateAll(
  cells => cells.map(c => c.querySelector('.value').textContent + ' ' + c.querySelector('.caption').textContent));
const search = async (page, query) => { await page.fill('#q', query); };
const sorted = (list, compare) => list.every((x, i) => i === 0 || compare(list[i - 1], x) <= 0);

try {
  // ---- a week of 230 sessions ----
  let page = await open('week.html');
  check('week: title', await page.title(), 'R&D <Studio>: Week 10 \u00b7 March 3 \u2013 March 9');
  check('week: eyebrow', await text(page, '.eyebrow'), 'R&D <Studio>');
  check('week: headline', await html(page, '#lede'), '<strong>116.50</strong> across 3 people and 6 projects.');
  check('week: figures', await figures(page), ['116h 30m tracked', '3 people', '6 projects', '230 sessions']);
  check('week: no month chips', await hidden(page, '#months'), true);
  check('week: Clear hidden without a search', await hidden(page, '#reset'), true);
  check('week: chart heading', await text(page, '#chart-title'), 'Day by day');
  check('week: seven bars', await page.locator('#chart .bar').count(), 7);
  check('week: figures under bars', await allText(page, '#chart .fig'),
    ['16h 30m', '17h 30m', '18h', '16h 30m', '16h', '16h', '16h']);
  check('week: bar tooltip', await page.locator('#chart .bar').first().getAttribute('title'), '3 Mon, 16h 30m');
  check('week: bar second lines', await allText(page, '#chart .cap'),
    ['Mon3', 'Tue4', 'Wed5', 'Thu6', 'Fri7', 'Sat8', 'Sun9']);
  check('week: tallest bar full', await page.locator('#chart .fill').nth(2).evaluate(e => e.style.height), '100%');
  check('week: no peak counter while figures show', await text(page, '#chart-peak'), '');
  check('week: breakdown by person', await allText(page, '#breakdown tbody td:first-child'), ['Bob', 'Anna', 'Chlo\u00e9']);
  check('week: breakdown hours', await allText(page, '#breakdown tbody td.num'), ['39.50', '39.00', '38.00']);
  check('week: breakdown foot', await allText(page, '#breakdown tfoot td'), ['Total', '116.50', '']);
  check('week: sessions counter', await text(page, '#session-count'), '200 of 230');
  check('week: 200 rows', await page.locator('#sessions-host tbody tr').count(), 200);
  check('week: more button', await text(page, '#more'), 'Show 30 more of 30');
  check('week: sorted by day', await heads(page),
    ['Date:ascending', 'Who', 'Client', 'Project', 'Number', 'Task', 'Hours', 'Note']);
  check('week: days ascending', sorted(await column(page, 1), (a, b) => a.localeCompare(b)), true);
  check('week: spreadsheet link', await page.locator('footer a').evaluate(a => [a.getAttribute('href'), a.hasAttribute('download'), a.textContent]),
    ['sessions.csv', true, 'sessions.csv']);

  await page.click('#more');
  check('week: all rows after more', await page.locator('#sessions-host tbody tr').count(), 230);
  check('week: more hidden at the end', await hidden(page, '#more'), true);
  check('week: counter at the end', await text(page, '#session-count'), '230 sessions');

  // The note with a closing script tag stays text.
  const note = '</script><b id="injected">bold</b> & \'more\'';
  check('week: note shown as text', (await column(page, 8)).filter(t => t.includes('bold')), [note]);
  check('week: note made no element', await page.locator('#injected').count(), 0);

  // Sorting.
  await page.click('#sessions-host th:has-text("Hours")');
  check('week: hours start descending', (await column(page, 7)).slice(0, 3), ['1.50', '1.00', '0.50']);
  check('week: hours head marked', (await heads(page))[6], 'Hours:descending');
  check('week: shown kept when sorting', await page.locator('#sessions-host tbody tr').count(), 230);
  await page.click('#sessions-host th:has-text("Hours")');
  check('week: hours then ascending', (await column(page, 7)).slice(-2), ['1.00', '1.50']);
  await page.click('#sessions-host th:has-text("Who")');
  check('week: who ascending', (await column(page, 2))[0], 'Anna');
  await page.click('#sessions-host th:has-text("Who")');
  const who = await column(page, 2), days = await column(page, 1);
  check('week: who descending', who[0], 'Chlo\u00e9');
  const chloe = days.slice(0, who.filter(w => w === 'Chlo\u00e9').length);
  check('week: a person\'s rows stay by ascending day', sorted(chloe, (a, b) => a.localeCompare(b)), true);
  check('week: who head marked', (await heads(page)).slice(0, 2), ['Date', 'Who:descending']);

  // Searching.
  await search(page, 'cafe');
  check('week: cafe finds Caf\u00e9', await html(page, '#lede'),
    '<strong>28.50</strong> across 57 sessions matching \u201ccafe\u201d.');
  check('week: Clear shows with a search', await hidden(page, '#reset'), false);
  await search(page, 'internal');
  check('week: internal finds internal time', await html(page, '#lede'),
    '<strong>1.00</strong> across 1 session matching \u201cinternal\u201d.');
  check('week: one session', await figures(page), ['1h tracked', '1 person', '1 project', '1 session']);
  await search(page, '<i>x</i>');
  check('week: query escaped in the headline', await html(page, '#lede'),
    '<strong>0.00</strong> across 0 sessions matching \u201c&lt;i&gt;x&lt;/i&gt;\u201d.');
  check('week: nothing matches', await allText(page, '#sessions-host tbody td'), ['Nothing matches.']);
  check('week: chart hidden without hours', await hidden(page, '#chart-block'), true);
  await search(page, 'Zeta');
  check('week: paging back to 200 after typing', await text(page, '#session-count'), '57 sessions');
  await page.click('#reset');
  check('week: Clear empties the field', await page.inputValue('#q'), '');
  check('week: Clear restores the headline', await html(page, '#lede'), '<strong>116.50</strong> across 3 people and 6 projects.');
  check('week: Clear restores paging', await text(page, '#session-count'), '200 of 230');

  // Regrouping.
  await page.click('#grouping button[data-group="client"]');
  check('week: by client title', await text(page, '#breakdown-title'), 'By client');
  check('week: client column head', await text(page, '#breakdown thead th'), 'Client');
  check('week: client chip on', await page.locator('#grouping button.on').allTextContents(), ['Clients']);
  check('week: clients, biggest first, ties in locale order',
    await allText(page, '#breakdown tbody td:first-child'), ['Acme', 'Caf\u00e9 Noir', 'No client', 'Zeta', 'Internal']);
  check('week: shares', await allText(page, '#breakdown .pct'), ['26%', '24%', '24%', '24%', '1%']);
  await page.click('#grouping button[data-group="project"]');
  check('week: number column head', await text(page, '#breakdown thead th'), 'Number');
  check('week: internal project with its name as subtitle',
    await page.locator('#breakdown tbody tr', { hasText: 'Internal' }).locator('.sub').textContent(), 'Admin');
  check('week: project subtitle', await page.locator('#breakdown tbody tr', { hasText: '2025-011' }).locator('.sub').textContent(),
    'Caf\u00e9 Noir \u00b7 Project 1');
  await page.click('#grouping button[data-group="task"]');
  check('week: by task', await allText(page, '#breakdown tbody td:first-child b'), ['No task', 'Build', 'Design']);
  await page.close();

  // ---- a month of forty clients ----
  page = await open('month.html');
  check('month: 31 bars', await page.locator('#chart .bar').count(), 31);
  check('month: no figures under bars', await page.locator('#chart .fig').count(), 0);
  check('month: tallest counter', await text(page, '#chart-peak'), 'tallest 8h 10m');
  check('month: people without hours', await allText(page, '.note .names li'), ['Dora']);
  check('month: no spreadsheet link', await page.locator('footer a').count(), 0);
  await page.click('#grouping button[data-group="client"]');
  check('month: 25 clients listed', await page.locator('#breakdown tbody tr').count(), 25);
  check('month: biggest client first', await text(page, '#breakdown tbody td b'), 'Client 40');
  check('month: breakdown counter', await text(page, '#breakdown-count'), '25 of 40');
  check('month: foot totals all forty', await allText(page, '#breakdown tfoot td'), ['Total (all 40)', '136.67', '']);
  check('month: breakdown more', await text(page, '#breakdown-more'), 'Show 15 more of 15');
  await page.click('#breakdown-more');
  check('month: all 40 listed', await page.locator('#breakdown tbody tr').count(), 40);
  check('month: breakdown more hidden', await hidden(page, '#breakdown-more'), true);
  check('month: foot uncapped', await allText(page, '#breakdown tfoot td'), ['Total', '136.67', '']);
  check('month: counter empty uncapped', await text(page, '#breakdown-count'), '');
  await page.close();

  // ---- a year ----
  page = await open('year.html');
  check('year: headline', await html(page, '#lede'), '<strong>9.67</strong> across 2 people and 2 projects.');
  check('year: chart heading', await text(page, '#chart-title'), 'Month by month');
  check('year: twelve bars with figures', await allText(page, '#chart .fig'),
    ['1h 30m', '\u2013', '3h', '5h', '\u2013', '\u2013', '\u2013', '\u2013', '\u2013', '\u2013', '\u2013', '10m']);
  const chips = () => page.locator('#months button').evaluateAll(buttons => buttons.map(b =>
    [b.querySelector('b').textContent, b.querySelector('small').textContent, b.classList.contains('on'), b.disabled]));
  const yearChips = [['Whole year', '9h 40m', true, false], ['Jan', '1h 30m', false, false], ['Feb', '\u2013', false, true],
    ['Mar', '3h', false, false], ['Apr', '5h', false, false], ['May', '\u2013', false, true], ['Jun', '\u2013', false, true],
    ['Jul', '\u2013', false, true], ['Aug', '\u2013', false, true], ['Sep', '\u2013', false, true], ['Oct', '\u2013', false, true],
    ['Nov', '\u2013', false, true], ['Dec', '10m', false, false]];
  check('year: month chips', await chips(), yearChips);
  check('year: sessions counter', await text(page, '#session-count'), '36 sessions');
  check('year: more hidden', await hidden(page, '#more'), true);
  check('year: month sections', await page.locator('#sessions-host > *').evaluateAll(items => items.map(e => e.textContent)),
    ['Jan 20252 sessions1.50', 'Feb 2025nothing tracked', 'Mar 20253 sessions3.00', 'Apr 202530 sessions5.00',
      'May 2025nothing tracked', 'Jun 2025nothing tracked', 'Jul 2025nothing tracked', 'Aug 2025nothing tracked',
      'Sep 2025nothing tracked', 'Oct 2025nothing tracked', 'Nov 2025nothing tracked', 'Dec 20251 session0.17']);
  check('year: no month table before opening', await page.locator('#sessions-host table').count(), 0);
  await page.click('details[data-month="2025-01"] summary');
  await page.waitForSelector('details[data-month="2025-01"] table');
  check('year: opened month lists its rows', await column(page, 2), ['Anna', 'Bob']);
  await page.click('details[data-month="2025-01"] summary');
  await page.waitForSelector('details[data-month="2025-01"] table', { state: 'detached' });
  check('year: closing drops the table', await page.locator('#sessions-host table').count(), 0);
  await page.click('details[data-month="2025-03"] summary');
  await page.waitForSelector('details[data-month="2025-03"] table');
  await page.click('#sessions-host th:has-text("Hours")');
  check('year: open month stays open and sorted after rendering', await column(page, 7), ['2.00', '0.75', '0.25']);

  // Tasks over the whole year are capped at 25; a month chip resets both pagers.
  await page.click('#grouping button[data-group="task"]');
  check('year: tasks capped', await text(page, '#breakdown-count'), '25 of 31');
  await page.click('#breakdown-more');
  check('year: tasks grown', await text(page, '#breakdown-count'), '');
  await page.click('#months button:has-text("Apr")');
  check('year: breakdown pager reset by a month', await text(page, '#breakdown-count'), '25 of 30');
  check('year: chosen month lists its sessions flat', await text(page, '#session-count'), '30 sessions');
  await page.click('#months button:has-text("Mar")');
  check('year: chosen chip on', (await chips()).filter(c => c[2]).map(c => c[0]), ['Mar']);
  check('year: chip totals still over the year', (await chips()).map(c => c[1]), yearChips.map(c => c[1]));
  check('year: March headline', await html(page, '#lede'), '<strong>3.00</strong> across 2 people and 1 project.');
  check('year: day chart heading', await text(page, '#chart-title'), 'Day by day');
  check('year: one bar per day of March', await page.locator('#chart .bar').count(), 31);
  check('year: bars read Mar', [...new Set(await page.locator('#chart .cap').evaluateAll(c => c.map(e => e.firstChild.textContent)))], ['Mar']);
  check('year: March bar tooltip', await page.locator('#chart .bar').nth(2).getAttribute('title'), '3 Mar, 2h 15m');
  check('year: tallest counter', await text(page, '#chart-peak'), 'tallest 2h 15m');
  check('year: disabled chip ignores clicks', await page.locator('#months button:has-text("Feb")').isDisabled(), true);
  await search(page, 'nothing at all');
  check('year: chips count the search over the year', (await chips())[0].slice(0, 2), ['Whole year', '0m']);
  await search(page, '');
  await page.click('#months button:has-text("Whole year")');
  check('year: whole year again', await text(page, '#chart-title'), 'Month by month');
  check('year: the open month is remembered', await page.locator('details[open]').evaluateAll(d => d.map(e => e.dataset.month)), ['2025-03']);
  await page.close();

  // ---- a year changed in place ----
  // Each step changes the page in place; the page must read exactly as one drawn afresh from
  // the same choices, in its markup and in what a screen reader is given.
  page = await open('year.html');
  const markup = () => page.evaluate(() => {
    const walk = node => node.nodeType === Node.TEXT_NODE ? node.nodeValue
      : node.nodeType !== Node.ELEMENT_NODE ? ''
        : '<' + node.localName + [...node.attributes].filter(a => !(a.name === 'class' && a.value === ''))
          .map(a => ` ${a.name}="${a.value}"`).sort().join('') + '>' + [...node.childNodes].map(walk).join('') + '</>';
    return walk(document.querySelector('main'));
  });
  const read = async () => [await markup(), await page.locator('main').ariaSnapshot()];
  const afresh = async () => {
    await page.evaluate(() => {
      for (const id of ['lede', 'figures', 'months', 'chart', 'sessions-host'])
        document.getElementById(id).replaceChildren();
      const breakdown = document.getElementById('breakdown');
      breakdown.tBodies[0].replaceChildren();
      breakdown.tFoot.replaceChildren();
      render();
    });
    return read();
  };
  const atFirst = await read();
  // A month's rows are found as one run of a list: the same rows as a pass over every row.
  check('year in place: each month\'s rows, searched or not, as a pass finds them',
    await page.evaluate(() => {
      const differ = [];
      for (const query of ['', 'anna', 'shop', 'bob', 'nothing at all']) {
        state.query = query;
        const rows = searched();
        for (const month of [...MONTHS_OF_DAYS, '2025-02'])
          if (JSON.stringify(Array.from(rowsOfMonth(rows, month))) !==
            JSON.stringify(Array.from(rows).filter(i => DAY_MONTHS[ROWS.day[i]] === month)))
            differ.push(`${query} ${month}`);
      }
      state.query = '';
      return differ;
    }), []);
  const monthText = month => text(page, `#sessions-host > [data-month="${month}"], #sessions-host > :nth-child(${Number(month.slice(5))})`);
  for (const [step, act] of [
    ['open March and April', async () => {
      await page.click('details[data-month="2025-03"] summary');
      await page.click('details[data-month="2025-04"] summary');
      await page.waitForSelector('details[data-month="2025-04"] table');
    }],
    ['a filter that hides every row of March', () => search(page, 'shop')],
    ['grouped by project', () => page.click('#grouping button[data-group="project"]')],
    ['a filter that hides April and brings March back', () => search(page, 'anna')],
    ['sorted by hours', () => page.click('details[data-month="2025-03"] th:has-text("Hours")')],
    ['grouped by person again', () => page.click('#grouping button[data-group="person"]')],
    ['March chosen', () => page.click('#months button:has-text("Mar")')],
    ['a filter that matches nothing', () => search(page, 'x y z')],
    ['the filter cleared', () => page.click('#reset')],
    ['the whole year again', () => page.click('#months button:has-text("Whole year")')],
  ]) {
    await act();
    check(`year in place: ${step}, as drawn afresh`, await read(), await afresh());
    if (step === 'a filter that hides every row of March') {
      check('year in place: March hidden by the filter reads as nothing tracked',
        await monthText('2025-03'), 'Mar 2025nothing tracked');
      check('year in place: the hidden month\'s chip is off', (await chips())[3], ['Mar', '\u2013', false, true]);
      check('year in place: totals of what is left', [await html(page, '#lede'), await allText(page, '#breakdown tfoot td')],
        ['<strong>5.00</strong> across 30 sessions matching \u201cshop\u201d.', ['Total', '5.00', '']]);
    }
    if (step === 'a filter that hides April and brings March back')
      check('year in place: March open again with its matching rows',
        [await text(page, 'details[data-month="2025-03"] summary'), await column(page, 2), await column(page, 7)],
        ['Mar 20252 sessions2.75', ['Anna', 'Anna'], ['2.00', '0.75']]);
  }
  // Sorted by day again and the months closed, the page is the one first shown.
  await page.click('details[data-month="2025-03"] th:has-text("Date")');
  await page.click('details[data-month="2025-03"] summary');
  await page.click('details[data-month="2025-04"] summary');
  await page.waitForSelector('#sessions-host table', { state: 'detached' });
  check('year in place: cleared and closed, the page is the one first shown', await read(), atFirst);
  // A month chosen from the keyboard keeps the focus, so Tab goes on from there.
  await page.focus('#months button[data-month="2025-03"]');
  await page.keyboard.press('Enter');
  check('year in place: a chosen chip keeps the focus',
    await page.evaluate(() => [document.activeElement.dataset.month, document.activeElement.classList.contains('on')]),
    ['2025-03', true]);
  // Each sortable column is reached by Tab and sorted with Enter, keeping the focus.
  await page.click('#months button:has-text("Whole year")');
  await page.click('details[data-month="2025-03"] summary');
  await page.waitForSelector('details[data-month="2025-03"] table');
  await page.focus('details[data-month="2025-03"] th[data-sort="s"] button');
  await page.keyboard.press('Enter');
  check('year in place: a column sorted from the keyboard keeps the focus',
    await page.evaluate(() => [document.activeElement.textContent,
      document.activeElement.closest('th').getAttribute('aria-sort'), document.activeElement.tabIndex]),
    ['Hours', 'descending', 0]);
  await page.click('details[data-month="2025-03"] th:has-text("Date")');
  await page.click('details[data-month="2025-03"] summary');
  // An open month far out of view is still there for a screen reader, summary and rows: a
  // browser leaves out of its accessibility tree what it skips drawing (content-visibility).
  await page.click('#months button:has-text("Whole year")');
  await page.click('details[data-month="2025-12"] summary');
  await page.waitForSelector('details[data-month="2025-12"] table');
  await page.setViewportSize({ width: 800, height: 300 });
  await page.evaluate(() => { document.activeElement.blur(); getSelection().removeAllRanges(); window.scrollTo(0, 0); });
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const accessible = await page.context().newCDPSession(page);
  const { nodes } = await accessible.send('Accessibility.getFullAXTree');
  check('year in place: a month out of view is read out', ['Dec 2025', '2025-12-01'].map(name =>
    nodes.some(node => node.name && node.name.value === name)), [true, true]);
  await page.close();

  // ---- a busy month in a year: its table draws the rows near the view ----
  page = await open('busy.html');
  const may = 'details[data-month="2025-05"]';
  const mayRows = () => page.locator(`${may} tbody tr`).count();
  await page.click(`${may} summary`);
  await page.waitForSelector(`${may} table`);
  check('busy: the month counts and totals every row', await text(page, `${may} summary`), 'May 20251000 sessions500.00');
  const monthPage = await mayRows();
  check('busy: only the first rows drawn', monthPage > 0 && monthPage < 1000, true);
  // Scrolling to the last drawn row draws the next ones, until every row is there.
  for (let shown = monthPage; shown < 1000; shown = await mayRows()) {
    await page.locator(`${may} tbody tr`).last().scrollIntoViewIfNeeded();
    await page.waitForFunction(([selector, n]) => document.querySelectorAll(selector).length > n,
      [`${may} tbody tr`, shown]);
  }
  const mayNotes = await column(page, 8);
  check('busy: scrolling drew every row once, in day order',
    [mayNotes.length, new Set(mayNotes).size, sorted(await column(page, 1), (a, b) => a.localeCompare(b))],
    [1000, 1000, true]);
  await page.evaluate(() => window.scrollTo(0, 0));
  await search(page, 'anna');
  check('busy: a filter totals every matching row', await html(page, '#lede'),
    '<strong>250.00</strong> across 500 sessions matching \u201canna\u201d.');
  check('busy: the month counts every matching row', await text(page, `${may} summary`), 'May 2025500 sessions250.00');
  check('busy: and draws the first of them alike', await mayRows(), monthPage);
  check('busy: only the matching rows', [...new Set(await column(page, 2))], ['Anna']);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  check('busy: printing draws every matching row', await mayRows(), 500);
  await page.close();

  // ---- internal time under two names ----
  page = await open('internal.html');
  check('internal: counts as one project', await html(page, '#lede'), '<strong>3.00</strong> across 1 person and 2 projects.');
  await page.click('#grouping button[data-group="client"]');
  check('internal: client Internal', await allText(page, '#breakdown tbody td:first-child b'), ['Internal', 'Acme']);
  await page.click('#grouping button[data-group="project"]');
  check('internal: one project Internal with its first name as subtitle',
    await page.locator('#breakdown tbody td:first-child').evaluateAll(cells => cells.map(c => c.textContent)),
    ['InternalAdmin', '2025-001Acme \u00b7 Website']);
  await search(page, 'Internal');
  check('internal: a search for Internal finds internal time', await html(page, '#lede'),
    '<strong>2.00</strong> across 2 sessions matching \u201cInternal\u201d.');
  await page.close();

  // ---- nothing handed in ----
  page = await open('empty.html');
  check('empty: headline', await html(page, '#lede'), '<strong>0.00</strong> across 0 people and 0 projects.');
  check('empty: figures', await figures(page), ['0m tracked', '0 people', '0 projects', '0 sessions']);
  check('empty: chart hidden', await hidden(page, '#chart-block'), true);
  check('empty: breakdown', await allText(page, '#breakdown tbody td'), ['Nothing matches.']);
  check('empty: breakdown without foot', await page.locator('#breakdown tfoot tr').count(), 0);
  check('empty: sessions', await allText(page, '#sessions-host tbody td'), ['Nothing matches.']);
  check('empty: sessions counter', await text(page, '#session-count'), '0 sessions');
  await page.close();

  // ---- more rows than one folding slice ----
  // With the page's timers held, no slice of the background folding runs: a search must fold
  // the rest itself.
  page = await open('many.html', page => page.addInitScript(() => { window.setTimeout = () => 0; }));
  check('many: folding not finished at the first search', await page.evaluate(() => foldedRows < ROWS.length), true);
  await search(page, 'zebra');
  check('many: an early search finds the last row', await html(page, '#lede'),
    '<strong>0.50</strong> across 1 session matching \u201czebra\u201d.');
  await search(page, 'cafe');
  check('many: an early search finds every row', await text(page, '#session-count'), '200 of 2500');
  // A needle with a blank may span two of a row's texts: it is looked for in the joined ones.
  await search(page, 'noir project');
  check('many: a search across two texts', await text(page, '#session-count'), '200 of 2500');
  const foldedAtOnce = await page.evaluate(() => haystacks);
  await page.close();
  // Left alone, the page folds every row in slices, each row once and the same as at once.
  page = await open('many.html');
  await page.waitForFunction(() => foldedRows === ROWS.length);
  const foldedInSlices = await page.evaluate(() => haystacks);
  check('many: rows folded in slices unlike at once',
    foldedAtOnce.filter((text, i) => foldedInSlices[i] !== text).length, 0);
  await search(page, 'zebra');
  check('many: search after the slices', await text(page, '#session-count'), '1 session');
  // Needles without a blank are looked for in each distinct text: the same rows as in the
  // joined texts.
  check('many: each text searched alone finds what the joined texts find',
    await page.evaluate(() => ['zebra', 'CAFE', 'caf\u00e9', 'noir', 'internal', '2025-01', 'anna',
      'ote 49', 'e', 'x', 'ot'].filter(query => {
      state.query = query;
      const needle = fold(query);
      const joined = [];
      for (let i = 0; i < ROWS.length; i++) if (haystacks[i].includes(needle)) joined.push(i);
      return JSON.stringify(Array.from(searched())) !== JSON.stringify(joined);
    })), []);
  await page.close();

  // ---- texts a page could get wrong ----
  page = await open('odd.html');
  const oddRows = JSON.parse(readFileSync(join(folder, 'odd.json'), 'utf8'));
  check('odd: rows read back unchanged',
    await page.evaluate(() => Array.from({ length: ROWS.length }, (_, i) => row(i))
      .map(r => [r.d, r.p, r.c, r.n, r.k, r.s, r.t, r.a, r.i])), oddRows);
  check('odd: markup in a client made no element', await page.locator('#injected').count(), 0);
  // A browser without Uint8Array.fromBase64 unpacks the rows another way, to the same rows.
  const older = await open('odd.html', page => page.addInitScript(() => { delete Uint8Array.fromBase64; }));
  check('odd: rows read back unchanged without fromBase64',
    await older.evaluate(() => [typeof Uint8Array.fromBase64, Array.from({ length: ROWS.length }, (_, i) => row(i))
      .map(r => [r.d, r.p, r.c, r.n, r.k, r.s, r.t, r.a, r.i])]), ['undefined', oddRows]);
  await older.close();
  for (const [n, what, field] of [[1, 'days', 0], [2, 'people', 1], [3, 'clients', 2],
    [4, 'projects', 3], [5, 'numbers', 4], [6, 'tasks', 7], [8, 'notes', 6]])
    check(`odd: ${what} shown as text`, await column(page, n), oddRows.map(row => row[field]));
  check('odd: hours', await column(page, 7), ['0.03', '1388888.89', '1.00', '-0.02']);
  await search(page, '\u{1D7D8}');
  check('odd: a search finds a character beyond the BMP', await text(page, '#session-count'), '1 session');
  await page.close();
} catch (error) {
  failures.push(`test stopped: ${error.stack || error}`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

for (const failure of failures) console.log(`FAIL: ${failure}`);
if (failures.length) {
  console.log(`studio report in the browser: ${failures.length} failure(s) in ${checks} checks`);
  process.exit(1);
}
console.log(`studio report in the browser: all ${checks} checks passed`);
