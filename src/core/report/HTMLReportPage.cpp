/*
 * Supplies the stylesheet and the two script parts that HTMLReport::make writes into the page. The
 * reader part comes first in the script element, then the generated BUCKETS and BY_MONTH, then the
 * program, which uses the names declared by both. The reader parses the JSON at once but fills the
 * row columns asynchronously, and ROWS_READ starts the first rendering. From then on a click or
 * keystroke changes the shared `state` object and calls render, which searches, adds up and
 * redraws from it. The markup these scripts look up by id is written in HTMLReport::make, so ids
 * and class names must agree there.
 */
#include "report/HTMLReportPage.h"

namespace vok::reportpage {

// clang-format off
const char style[] = R"css(:root {
  color-scheme: light dark;
  --ink: #16181d; --quiet: #6b7280; --line: #e3e5ea;
  --ground: #ffffff; --panel: #f7f8fa; --accent: #2f6fed;
}
@media (prefers-color-scheme: dark) {
  :root {
    --ink: #e8eaee; --quiet: #9aa1ad; --line: #2b2f36;
    --ground: #14161a; --panel: #1b1e23; --accent: #7ea6ff;
  }
}
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body {
  margin: 0; background: var(--ground); color: var(--ink);
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  font-size: 16px; line-height: 1.55;
}
main { max-width: 72rem; margin: 0 auto; padding: 2.5rem 1.5rem 3rem; }
a { color: var(--accent); }
header { border-bottom: 2px solid var(--ink); padding-bottom: 1rem; margin-bottom: 1.5rem; }
.eyebrow { margin: 0; color: var(--quiet); font-size: .8rem; letter-spacing: .06em; text-transform: uppercase; }
h1 { margin: .2rem 0 .5rem; font-size: 2rem; line-height: 1.2; }
.lede { margin: 0; font-size: 1.15rem; }
h2 { display: flex; gap: .75rem; align-items: baseline; margin: 2.25rem 0 .75rem; font-size: 1.15rem; }
.counter { color: var(--quiet); font-size: .85rem; font-weight: 400; font-variant-numeric: tabular-nums; }
.quiet { color: var(--quiet); }
.controls { display: flex; flex-wrap: wrap; gap: .75rem; align-items: center; margin-bottom: 1rem; }
#q {
  flex: 1 1 18rem; font: inherit; padding: .5rem .75rem; color: var(--ink);
  background: var(--ground); border: 1px solid var(--line); border-radius: .5rem;
}
#q:focus { outline: 2px solid var(--accent); outline-offset: 1px; border-color: var(--accent); }
.chips { display: flex; flex-wrap: wrap; gap: .3rem; }
.chips button, .months button {
  font: inherit; font-size: .9rem; color: var(--ink); background: var(--panel);
  border: 1px solid var(--line); border-radius: 999px; padding: .3rem .85rem; cursor: pointer;
}
.chips button.on, .months button.on { color: #fff; background: var(--accent); border-color: var(--accent); }
.quiet-button {
  font: inherit; font-size: .9rem; color: var(--accent); background: none; border: 0;
  padding: .4rem .5rem; cursor: pointer;
}
.months { display: flex; flex-wrap: wrap; gap: .35rem; margin-bottom: 1.25rem; }
.months button {
  display: flex; flex-direction: column; align-items: center; min-width: 4.4rem;
  border-radius: .6rem; line-height: 1.3; font-variant-numeric: tabular-nums;
}
.months button small { font-size: .75rem; color: var(--quiet); }
.months button.on small { color: #fff; opacity: .85; }
.months button:disabled { cursor: default; opacity: .55; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(9rem, 1fr)); gap: .75rem; }
.figure { background: var(--panel); border: 1px solid var(--line); border-radius: .75rem; padding: .8rem 1rem; }
.figure .value { display: block; font-size: 1.5rem; font-weight: 600; font-variant-numeric: tabular-nums; line-height: 1.25; }
.figure.lead .value { font-size: 2.2rem; }
.figure .caption { color: var(--quiet); font-size: .85rem; }
.chart {
  display: flex; gap: .3rem; align-items: flex-end; overflow-x: auto; padding: 1rem;
  background: var(--panel); border: 1px solid var(--line); border-radius: .75rem;
}
.bar {
  flex: 1 1 1.1rem; min-width: 1.1rem; display: flex; flex-direction: column; align-items: center;
  text-align: center; font-size: .75rem; color: var(--quiet); font-variant-numeric: tabular-nums;
}
.track { width: 100%; height: 7rem; display: flex; align-items: flex-end; }
.fill { width: 100%; background: var(--accent); border-radius: .2rem .2rem 0 0; }
.bar .fig { margin-top: .25rem; color: var(--ink); white-space: nowrap; }
.bar .cap { margin-top: .2rem; line-height: 1.25; }
.bar .cap b { color: var(--ink); }
table { width: 100%; border-collapse: collapse; font-size: .92rem; }
th, td { text-align: left; vertical-align: top; padding: .45rem .5rem; border-bottom: 1px solid var(--line); }
th { color: var(--quiet); font-size: .8rem; font-weight: 500; white-space: nowrap; }
th[data-sort] { cursor: pointer; user-select: none; }
/* A button, so the keyboard reaches each sortable column. */
th .sort { font: inherit; color: inherit; background: none; border: 0; padding: 0; cursor: pointer; }
th .sort:focus-visible { outline: 2px solid var(--accent); outline-offset: 2px; border-radius: .2rem; }
th[aria-sort="ascending"]::after { content: " \2191"; }
th[aria-sort="descending"]::after { content: " \2193"; }
.num { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
td.day { white-space: nowrap; font-variant-numeric: tabular-nums; }
td.mono { font-family: ui-monospace, "SF Mono", Menlo, Consolas, "DejaVu Sans Mono", monospace; font-size: .85rem; }
td.empty { color: var(--quiet); text-align: center; padding: 1.25rem; }
tfoot td { font-weight: 600; border-bottom: 0; }
#breakdown th:nth-child(3), #breakdown td:nth-child(3) { width: 30%; }
#breakdown .sub { display: block; color: var(--quiet); font-size: .82rem; }
.share { display: flex; align-items: center; gap: .5rem; font-variant-numeric: tabular-nums; }
.share-bar { flex: 1; height: .5rem; background: var(--panel); border: 1px solid var(--line); border-radius: .25rem; overflow: hidden; }
.share-bar span { display: block; height: 100%; background: var(--accent); }
.pct { min-width: 2.8rem; text-align: right; }
.month { border-bottom: 1px solid var(--line); }
.month summary {
  display: flex; gap: 1rem; align-items: baseline; padding: .6rem 0; cursor: pointer; list-style: none;
}
.month summary::-webkit-details-marker { display: none; }
.month summary::before { content: "\25B8"; display: inline-block; width: .8rem; color: var(--quiet); transition: transform .15s; }
.month[open] > summary::before { transform: rotate(90deg); }
.month .label { font-weight: 600; min-width: 6rem; }
.month .count { color: var(--quiet); flex: 1; }
.empty-month { display: flex; gap: 1rem; padding: .6rem 0 .6rem 1.8rem; color: var(--quiet); }
.empty-month .label { color: var(--ink); }
.month table { margin-bottom: 1rem; }
.note { margin-top: 2.25rem; padding: .25rem 1.25rem 1rem; background: var(--panel); border: 1px solid var(--line); border-radius: .75rem; }
.note h2 { margin-top: 1rem; }
.names { margin: 0; padding-left: 1.2rem; columns: 14rem; }
footer { margin-top: 3rem; padding-top: 1rem; border-top: 1px solid var(--line); color: var(--quiet); font-size: .85rem; }
footer p { margin: .4rem 0; }
@media print {
  :root { --ground: #ffffff; }
  body { background: #ffffff; }
  .controls, .months, #more, #breakdown-more { display: none !important; }
  .month summary::before { display: none; }
  .month table { display: table; }
  section, .month { break-inside: avoid; }
}
)css";

// DATA.projects is one flat list with four numbers for each project, hence the step of 4: numbers
// 4 to 7 describe project 1. The first three are positions in TEXT and the fourth is the internal
// flag. PROJECTS keeps both the texts and their numbers, because showing a row needs the text
// while counting, grouping and searching compare the cheaper numbers.
const char rowsReader[] = R"js(const DATA = JSON.parse(document.getElementById("rows").textContent);
// Every person, client, project, number, task and note once; rows refer to them by number.
const TEXT = DATA.strings;
// Every day once, "yyyy-mm-dd", and its month.
const DAYS = DATA.days;
const DAY_MONTHS = DAYS.map(day => day.slice(0, 7));
// Each distinct project: client, name and number as texts (c, n, k) and as text numbers
// (ci, ni, ki), and i = 1 for internal time.
const PROJECTS = [];
for (let j = 0; j < DATA.projects.length; j += 4) {
  const [ci, ni, ki, i] = DATA.projects.slice(j, j + 4);
  PROJECTS.push({c: TEXT[ci], n: TEXT[ni], k: TEXT[ki], ci, ni, ki, i});
}
// The rows column by column, each column a typed array: a year of row objects would cost more
// than everything else the page does before it shows up. A list of rows is a list of row
// numbers. The columns are there once the page's data is unpacked, which ROWS_READ tells.
const ROWS = {length: DATA.length};
// zlib's format unpacked, read part by part: that is a good deal sooner than through a Response.
async function inflate(packed) {
  const inflating = new DecompressionStream("deflate"), writer = inflating.writable.getWriter();
  writer.write(packed);
  writer.close();
  const reader = inflating.readable.getReader(), parts = [];
  let size = 0;
  for (let part; !(part = await reader.read()).done; size += part.value.length) parts.push(part.value);
  const bytes = new Uint8Array(size);
  for (let at = 0, p = 0; p < parts.length; at += parts[p++].length) bytes.set(parts[p], at);
  return bytes;
}
const ROWS_READ = (async () => {
  const code = document.getElementById("packed-rows").textContent;
  const packed = Uint8Array.fromBase64 ? Uint8Array.fromBase64(code)
    : Uint8Array.from(atob(code), c => c.charCodeAt(0));
  // No rows are packed as nothing at all.
  const bytes = ROWS.length === 0 ? packed : await inflate(packed);
  const TYPES = {u8: Uint8Array, u16: Uint16Array, i16: Int16Array, u32: Uint32Array,
    i32: Int32Array, f64: Float64Array};
  let offset = 0;
  ["day", "person", "project", "seconds", "task", "note"].forEach((name, c) => {
    const Type = TYPES[DATA.columns[c]];
    ROWS[name] = new Type(bytes.buffer, offset, ROWS.length);
    offset += Math.ceil(ROWS.length * Type.BYTES_PER_ELEMENT / 8) * 8;
  });
})();
// One row as an object, for the few rows a table shows.
function row(i) {
  const project = PROJECTS[ROWS.project[i]];
  return {d: DAYS[ROWS.day[i]], p: TEXT[ROWS.person[i]], c: project.c, n: project.n,
    k: project.k, s: ROWS.seconds[i], t: TEXT[ROWS.note[i]], a: TEXT[ROWS.task[i]],
    i: project.i};
}
)js";

// hours gives decimal hours and coarse gives hours and minutes: 5400 seconds are "1.50" and "1h
// 30m". coarse rounds to minutes before it picks the form, so 3599 seconds become 60 minutes and
// read "1h" rather than "60m".
const char program[] = R"js(const PAGE = 200;
const BREAKDOWN_PAGE = 25;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const GROUPS = {
  person: ["By person", "Name"],
  client: ["By client", "Client"],
  project: ["By project", "Number"],
  task: ["By task", "Task"]
};
const COLUMNS = [["d", "Date"], ["p", "Who"], ["c", "Client"], ["n", "Project"],
  ["k", "Number"], ["a", "Task"], ["s", "Hours"], ["t", "Note"]];
// Made at the first comparison: making a collator costs the first rendering tens of
// milliseconds, and it seldom needs one.
let collator = null;
function compareText(a, b) { return (collator ||= new Intl.Collator()).compare(a, b); }
const $ = id => document.getElementById(id);

function fold(text) {
  const lower = text.toLowerCase();
  // Plain ASCII has no marks to drop.
  return /[^\x00-\x7f]/.test(lower)
    ? lower.normalize("NFD").replace(/[\u0300-\u036f]/g, "") : lower;
}
function hours(seconds) { return (Math.round(seconds / 36) / 100).toFixed(2); }
function coarse(seconds) {
  const m = Math.round(seconds / 60);
  if (m < 60) return m + "m";
  const rest = m % 60;
  return Math.floor(m / 60) + "h" + (rest ? " " + rest + "m" : "");
}
function esc(text) {
  return String(text).replace(/[&<>"']/g, c =>
    ({"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;"})[c]);
}
function counted(n, one, many) { return n + " " + (n === 1 ? one : many); }

// A keystroke changes texts, flags and a few attributes in place, and only those that differ:
// the browser then styles, lays out and paints what changed rather than the whole page, and
// focus, open months and drawn rows stay where they are. Repeated parts are cloned from a
// part made once rather than parsed again.
function made(html) {
  const holder = document.createElement("template");
  holder.innerHTML = html;
  return holder.content.firstChild;
}
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}
function setHidden(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}
function setClass(element, name, on) {
  if (element.classList.contains(name) !== on) element.classList.toggle(name, on);
}
// An attribute's value, or none for null.
function setAttribute(element, name, value) {
  if (value === null) element.removeAttribute(name);
  else if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}
// The element's first `count` children, made by `make` where a child is missing or is not
// one that `fits`; children past `count` go.
function childrenOf(host, count, make, fits) {
  const list = [];
  let child = host.firstElementChild;
  for (let n = 0; n < count; n++) {
    if (child === null) child = host.appendChild(make(n));
    else if (!fits(child, n)) {
      const fresh = make(n);
      host.replaceChild(fresh, child);
      child = fresh;
    }
    list.push(child);
    child = child.nextElementSibling;
  }
  while (child !== null) {
    const next = child.nextElementSibling;
    child.remove();
    child = next;
  }
  return list;
}
const EMPTY_ROW = columns => made("<tr><td colspan=\"" + columns +
  "\" class=\"empty\">Nothing matches.</td></tr>");

// Days in text order, as a number to compare rows by.
const DAY_RANKS = new Int32Array(DAYS.length);
DAYS.map((day, d) => d).sort((a, b) => DAYS[a] < DAYS[b] ? -1 : DAYS[a] > DAYS[b] ? 1 : 0)
  .forEach((d, rank) => { DAY_RANKS[d] = rank; });
function byDay(a, b) { return DAY_RANKS[ROWS.day[a]] - DAY_RANKS[ROWS.day[b]]; }
// The months the days fall in, each once, and each day's month among them.
const MONTHS_OF_DAYS = [...new Set(DAY_MONTHS)];
const DAY_MONTH_NUMBERS = Int32Array.from(DAY_MONTHS, month => MONTHS_OF_DAYS.indexOf(month));
// A list of rows is in row order, and the rows come in day order: a month's rows are then one
// run of a list, found by halving rather than by a pass over every row at each keystroke.
// Each month's first row and the row after its last, once the rows are read; none if the
// rows are not in day order after all.
let monthRuns;
function rowsOfMonth(rows, month) {
  const number = MONTHS_OF_DAYS.indexOf(month), day = ROWS.day;
  if (monthRuns === undefined) {
    monthRuns = new Int32Array(2 * MONTHS_OF_DAYS.length);
    for (let i = 0; i < ROWS.length && monthRuns !== null; i++) {
      if (i > 0 && DAY_RANKS[day[i - 1]] > DAY_RANKS[day[i]]) monthRuns = null;
      else if (i === 0 || DAY_MONTH_NUMBERS[day[i - 1]] !== DAY_MONTH_NUMBERS[day[i]])
        monthRuns[2 * DAY_MONTH_NUMBERS[day[i]]] = i;
      if (monthRuns !== null) monthRuns[2 * DAY_MONTH_NUMBERS[day[i]] + 1] = i + 1;
    }
  }
  if (monthRuns === null) return rows.filter(i => DAY_MONTH_NUMBERS[day[i]] === number);
  if (number < 0) return rows.subarray(0, 0);
  const before = row => {
    let low = 0, high = rows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (rows[middle] < row) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  return rows.subarray(before(monthRuns[2 * number]), before(monthRuns[2 * number + 1]));
}
// Every row, the list when nothing is searched.
const ALL_ROWS = new Int32Array(ROWS.length);
for (let i = 0; i < ALL_ROWS.length; i++) ALL_ROWS[i] = i;

// A day's month, one shared text per day.
const months = new Map();
function monthOf(day) {
  let month = months.get(day);
  if (month === undefined) months.set(day, month = day.slice(0, 7));
  return month;
}

// Every row's search text is folded once, not at every keystroke: a slice at a time after
// the first rendering, or the rest at once at a search that comes sooner. Each distinct text
// is folded once. The texts are added in row order, so the list grows as it fills.
const haystacks = [];
const foldedTexts = [];
let foldedRows = 0;
function foldOnce(text) {
  let result = foldedTexts[text];
  if (result === undefined) foldedTexts[text] = result = fold(TEXT[text]);
  return result;
}
function foldRows(end) {
  for (; foldedRows < end; foldedRows++) {
    const project = PROJECTS[ROWS.project[foldedRows]];
    const parts = [foldOnce(ROWS.person[foldedRows]), foldOnce(project.ci), foldOnce(project.ni),
      foldOnce(project.ki), foldOnce(ROWS.task[foldedRows]), foldOnce(ROWS.note[foldedRows])];
    if (project.i === 1) parts.push("internal");
    // Joined rather than concatenated: a flat text searches without being copied first.
    haystacks[foldedRows] = parts.join(" ");
  }
}
// A few milliseconds' worth per task, so that typing and frames get in between: before the
// code is compiled a fixed number of rows could take tens of milliseconds.
function foldInSlices() {
  const end = performance.now() + 4;
  do foldRows(Math.min(ROWS.length, foldedRows + 250));
  while (foldedRows < ROWS.length && performance.now() < end);
  if (foldedRows < ROWS.length) setTimeout(foldInSlices, 0);
}

const state = {
  query: "", group: "person", sortKey: "d", ascending: true,
  shown: PAGE, breakdownShown: BREAKDOWN_PAGE,
  month: "", openMonths: new Set(), monthRows: new Map(), monthSource: []
};

// The rows that match the search, in page order. A needle without a blank lies within one of
// a row's texts, so it is looked for once in each distinct text instead of in every row's
// joined text, which then need not be folded first; one with a blank may span two texts.
// The list is a typed array sized for every row, as ALL_ROWS is: a search that matches most
// of a year's rows then neither grows an array nor leaves one behind for the collector.
function searched() {
  if (!state.query) return ALL_ROWS;
  const needle = fold(state.query);
  const found = new Int32Array(ROWS.length);
  let n = 0;
  if (needle.includes(" ")) {
    foldRows(ROWS.length);
    for (let i = 0; i < ROWS.length; i++) if (haystacks[i].includes(needle)) found[n++] = i;
    return found.subarray(0, n);
  }
  const hit = new Uint8Array(TEXT.length);
  for (let t = 0; t < TEXT.length; t++) if (foldOnce(t).includes(needle)) hit[t] = 1;
  const internal = "internal".includes(needle) ? 1 : 0;
  const projectHit = Uint8Array.from(PROJECTS, project =>
    hit[project.ci] | hit[project.ni] | hit[project.ki] | (project.i === 1 ? internal : 0));
  // A needle that every project holds, as a first letter often is, holds every row.
  if (projectHit.every(one => one === 1)) return ALL_ROWS;
  const person = ROWS.person, project = ROWS.project, task = ROWS.task, note = ROWS.note;
  for (let i = 0; i < ROWS.length; i++)
    if (projectHit[project[i]] | hit[person[i]] | hit[task[i]] | hit[note[i]]) found[n++] = i;
  return found.subarray(0, n);
}

function render() {
  // Before the rows are read there is nothing to show; the first rendering follows then.
  if (!ROWS.person) return;
  const queried = searched();
  const rows = state.month ? rowsOfMonth(queried, state.month) : queried;
  const sum = tally(rows), total = sum.seconds;
  // Internal time is one project; a row without a number counts by its project name. Each
  // distinct text has one number: people are counted by theirs, projects by number or name.
  let people = 0, internal = 0;
  for (const seen of sum.people) people += seen;
  const numbers = new Set(), names = new Set();
  sum.projects.forEach((seen, j) => {
    if (!seen) return;
    const project = PROJECTS[j];
    if (project.i === 1) internal = 1;
    else if (project.k !== "") numbers.add(project.ki);
    else names.add(project.ni);
  });
  const days = dayTotals(sum);
  const projects = numbers.size + names.size + internal;
  renderLede(rows.length, total, people, projects);
  // The month chips count what the search matches in every month, whatever month is chosen.
  if (BY_MONTH) renderMonths(monthTotals(queried === rows ? days : dayTotals(tally(queried))));
  else setHidden($("months"), true);
  renderFigures([[coarse(total), "tracked"], [people, people === 1 ? "person" : "people"],
    [projects, projects === 1 ? "project" : "projects"],
    [rows.length, rows.length === 1 ? "session" : "sessions"]]);
  renderChart(days);
  renderBreakdown(sum);
  renderSessions(rows, sum);
}

function renderLede(count, total, people, projects) {
  const lede = $("lede");
  if (lede.firstChild === null) lede.append(document.createElement("strong"), " ");
  setText(lede.firstChild, hours(total));
  const rest = state.query
    ? " across " + counted(count, "session", "sessions") + " matching \u201c" + state.query + "\u201d."
    : " across " + counted(people, "person", "people") + " and " +
      counted(projects, "project", "projects") + ".";
  if (lede.lastChild.nodeValue !== rest) lede.lastChild.nodeValue = rest;
  setHidden($("reset"), !state.query);
}

const FIGURE = made("<div class=\"figure\"><span class=\"value\"></span><span class=\"caption\"></span></div>");
function renderFigures(figures) {
  const cells = childrenOf($("figures"), figures.length, n => {
    const cell = FIGURE.cloneNode(true);
    if (n === 0) cell.classList.add("lead");
    return cell;
  }, () => true);
  figures.forEach(([value, caption], n) => {
    setText(cells[n].firstChild, String(value));
    setText(cells[n].lastChild, caption);
  });
}

// What rows add up to, in one pass: their seconds; the people (by text number) and projects
// among them; each day's seconds and rows; and the seconds and rows of each group the
// breakdown shows, with the groups in the order they first come.
function tally(rows) {
  const people = new Uint8Array(TEXT.length), projects = new Uint8Array(PROJECTS.length);
  const daySeconds = new Float64Array(DAYS.length), dayRows = new Int32Array(DAYS.length);
  const groupCount = state.group === "project" ? PROJECTS.length : TEXT.length;
  const groupSeconds = new Float64Array(groupCount), groupRows = new Int32Array(groupCount);
  const groups = [], grouped = groupColumn(), clients = state.group === "client";
  // Indexed, with the columns in locals: the first rendering runs this loop before it is
  // compiled, and there that makes it several times faster than a for-of loop.
  const seconds = ROWS.seconds, person = ROWS.person, project = ROWS.project, day = ROWS.day;
  let total = 0;
  for (let r = 0; r < rows.length; r++) {
    const i = rows[r], rowSeconds = seconds[i], rowDay = day[i];
    total += rowSeconds;
    people[person[i]] = 1;
    projects[project[i]] = 1;
    daySeconds[rowDay] += rowSeconds;
    dayRows[rowDay]++;
    const group = clients ? PROJECT_CLIENTS[grouped[i]] : grouped[i];
    if (groupRows[group]++ === 0) groups.push(group);
    groupSeconds[group] += rowSeconds;
  }
  return {seconds: total, people, projects, daySeconds, dayRows, groups, groupSeconds, groupRows};
}

// Seconds by day ("yyyy-mm-dd") of the days a tally has rows on.
function dayTotals(sum) {
  const totals = new Map();
  for (let d = 0; d < DAYS.length; d++) if (sum.dayRows[d]) totals.set(DAYS[d], sum.daySeconds[d]);
  return totals;
}
function monthTotals(days) {
  const totals = new Map();
  for (const [day, seconds] of days) {
    const month = monthOf(day);
    totals.set(month, (totals.get(month) || 0) + seconds);
  }
  return totals;
}

function renderMonths(totals) {
  const host = $("months");
  setHidden(host, false);
  const chips = childrenOf(host, BUCKETS.length + 1, n => made("<button type=\"button\" data-month=\"" +
    (n === 0 ? "" : esc(BUCKETS[n - 1].k)) + "\"><b>" + (n === 0 ? "Whole year" : esc(BUCKETS[n - 1].l)) +
    "</b><small></small></button>"), () => true);
  let year = 0;
  BUCKETS.forEach((b, n) => {
    const t = totals.get(b.k) || 0, chip = chips[n + 1];
    year += t;
    setClass(chip, "on", state.month === b.k);
    if (chip.disabled !== (t === 0)) chip.disabled = t === 0;
    setText(chip.lastChild, t === 0 ? "\u2013" : coarse(t));
  });
  setClass(chips[0], "on", !state.month);
  setText(chips[0].lastChild, coarse(year));
}

function chartBars() {
  if (!(BY_MONTH && state.month)) return BUCKETS;
  const year = Number(state.month.slice(0, 4)), month = Number(state.month.slice(5, 7));
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const bars = [];
  for (let day = 1; day <= days; day++)
    bars.push({k: state.month + "-" + String(day).padStart(2, "0"), l: String(day), s: MONTHS[month - 1]});
  return bars;
}

function renderChart(days) {
  const bars = chartBars();
  const monthMode = BY_MONTH && !state.month;
  const totals = monthMode ? monthTotals(days) : days;
  const values = bars.map(b => totals.get(b.k) || 0);
  const peak = values.reduce((a, b) => Math.max(a, b), 0);
  const withFigures = bars.length <= 12;
  setHidden($("chart-block"), peak === 0);
  setText($("chart-title"), monthMode ? "Month by month" : "Day by day");
  setText($("chart-peak"), !withFigures && peak > 0 ? "tallest " + coarse(peak) : "");
  const columns = childrenOf($("chart"), bars.length, () => BAR.cloneNode(true), () => true);
  bars.forEach((b, i) => {
    const t = values[i], column = columns[i], fill = column.firstChild.firstChild;
    const height = (t === 0 ? 0 : Math.max(2, Math.round(t / peak * 100))) + "%";
    setAttribute(column, "title", b.l + " " + b.s + ", " + coarse(t));
    if (fill.style.height !== height) fill.style.height = height;
    let figure = column.querySelector(".fig");
    if (withFigures && figure === null)
      figure = column.insertBefore(FIGURE_UNDER_BAR.cloneNode(true), column.lastChild);
    else if (!withFigures && figure !== null) figure.remove();
    if (withFigures) setText(figure, t === 0 ? "\u2013" : coarse(t));
    const caption = column.lastChild;
    if (caption.firstChild.nodeValue !== b.s) caption.firstChild.nodeValue = b.s;
    setText(caption.lastChild, b.l);
  });
}
const BAR = made("<div class=\"bar\"><div class=\"track\"><div class=\"fill\"></div></div>" +
  "<span class=\"cap\"> <br><b></b></span></div>");
const FIGURE_UNDER_BAR = made("<span class=\"fig\"></span>");

// What rows are grouped by: a text number, or a project number by project. A client is its
// project's.
const PROJECT_CLIENTS = Int32Array.from(PROJECTS, project => project.ci);
function groupColumn() {
  switch (state.group) {
    case "person": return ROWS.person;
    case "task": return ROWS.task;
    default: return ROWS.project;
  }
}
function groupKey(group) {
  switch (state.group) {
    case "person": return TEXT[group];
    case "client": return TEXT[group] || "No client";
    case "task": return TEXT[group] || "No task";
    default: {
      const project = PROJECTS[group];
      return project.i === 1 ? "Internal" : project.k || project.n;
    }
  }
}

const SHARE_ROW = made("<tr><td><b></b></td><td class=\"num\"></td><td><div class=\"share\">" +
  "<span class=\"share-bar\"><span></span></span><span class=\"pct\"></span></div></td></tr>");
const SUBTITLE = made("<span class=\"sub\"></span>");
const FOOT_ROW = made("<tr><td></td><td class=\"num\"></td><td></td></tr>");
function renderBreakdown(sum) {
  // Summed by number first, then by the name a reader sees, which two numbers may share
  // ("No client" may also be a client's name). A name keeps its first row's subtitle.
  const total = sum.seconds, entries = new Map();
  for (const group of sum.groups) {
    const key = groupKey(group);
    let entry = entries.get(key);
    if (!entry) {
      const project = PROJECTS[group];
      const subtitle = state.group !== "project" ? "" : project.i === 1 ? project.n :
        [project.c, project.n].filter(text => text !== "").join(" \u00b7 ");
      entry = {key, subtitle, s: 0, n: 0};
      entries.set(key, entry);
    }
    entry.s += sum.groupSeconds[group];
    entry.n += sum.groupRows[group];
  }
  const list = [...entries.values()].sort((a, b) => b.s - a.s || compareText(a.key, b.key));
  const table = $("breakdown");
  setText($("breakdown-title"), GROUPS[state.group][0]);
  setText(table.tHead.rows[0].cells[0], GROUPS[state.group][1]);
  const listed = Math.min(state.breakdownShown, list.length);
  const rest = list.length - listed;
  if (list.length === 0) {
    childrenOf(table.tBodies[0], 1, () => EMPTY_ROW(3), line => line.cells.length === 1);
    childrenOf(table.tFoot, 0);
  } else {
    const lines = childrenOf(table.tBodies[0], listed, () => SHARE_ROW.cloneNode(true),
      line => line.cells.length === 3);
    lines.forEach((line, n) => {
      const entry = list[n], cells = line.cells, name = cells[0];
      const share = total > 0 ? entry.s / total : 0, width = (share * 100).toFixed(1) + "%";
      setText(name.firstChild, entry.key);
      if (entry.subtitle && name.childNodes.length === 1) name.appendChild(SUBTITLE.cloneNode(true));
      else if (!entry.subtitle && name.childNodes.length > 1) name.lastChild.remove();
      if (entry.subtitle) setText(name.lastChild, entry.subtitle);
      setText(cells[1], hours(entry.s));
      const bar = cells[2].firstChild.firstChild.firstChild;
      if (bar.style.width !== width) bar.style.width = width;
      setText(cells[2].firstChild.lastChild, Math.round(share * 100) + "%");
    });
    const [foot] = childrenOf(table.tFoot, 1, () => FOOT_ROW.cloneNode(true), () => true);
    setText(foot.cells[0], "Total" + (rest > 0 ? " (all " + list.length + ")" : ""));
    setText(foot.cells[1], hours(total));
  }
  const more = $("breakdown-more");
  setHidden(more, rest <= 0);
  setText(more, rest > 0 ? "Show " + Math.min(BREAKDOWN_PAGE, rest) + " more of " + rest : "");
  setText($("breakdown-count"), rest > 0 ? listed + " of " + list.length : "");
}

function sorted(rows) {
  const key = state.sortKey, direction = state.ascending ? 1 : -1;
  const copy = rows.slice();
  const seconds = ROWS.seconds;
  if (key === "s") return copy.sort((a, b) => direction * (seconds[a] - seconds[b]));
  if (key === "d") {
    // The rows come in day order, which a stable sort by ascending day keeps as it is.
    let ordered = direction === 1;
    for (let r = 1; ordered && r < copy.length; r++) ordered = byDay(copy[r - 1], copy[r]) <= 0;
    return ordered ? copy : copy.sort((a, b) => direction * byDay(a, b));
  }
  const textOf = {
    p: i => ROWS.person[i], c: i => PROJECTS[ROWS.project[i]].ci,
    n: i => PROJECTS[ROWS.project[i]].ni, k: i => PROJECTS[ROWS.project[i]].ki,
    a: i => ROWS.task[i]
  }[key];
  // Rank the distinct texts once instead of collating at every comparison.
  const distinct = [...new Set(copy.map(textOf))].sort((a, b) => compareText(TEXT[a], TEXT[b]));
  const rank = new Int32Array(TEXT.length);
  let n = 0;
  distinct.forEach((text, i) => {
    if (i > 0 && compareText(TEXT[distinct[i - 1]], TEXT[text]) !== 0) n++;
    rank[text] = n;
  });
  return copy.sort((a, b) => direction * (rank[textOf(a)] - rank[textOf(b)]) || byDay(a, b));
}

// A table of sessions, its rows written by writeRows and its head marked by markSort.
function sessionsTable() {
  let html = "<table class=\"sessions\"><thead><tr>";
  for (const [key, label] of COLUMNS)
    html += key === "t" ? "<th>" + label + "</th>"
      : "<th data-sort=\"" + key + "\"" + (key === "s" ? " class=\"num\"" : "")
        + "><button type=\"button\" class=\"sort\">" + label + "</button></th>";
  return made(html + "</tr></thead><tbody></tbody></table>");
}
function markSort(table) {
  for (const head of table.tHead.rows[0].cells)
    setAttribute(head, "aria-sort", head.dataset.sort !== state.sortKey ? null
      : state.ascending ? "ascending" : "descending");
}
// A row's cells are kept and only their texts change, which spares the parsing, escaping and
// new boxes of markup.
const ROW = document.createElement("tr");
for (const name of ["day", "", "", "", "mono", "", "num", ""]) {
  const cell = ROW.appendChild(document.createElement("td"));
  if (name) cell.className = name;
  cell.appendChild(document.createTextNode(""));
}
function setRow(line, i) {
  const r = row(i), cells = line.cells;
  const texts = [r.d, r.p, r.c, r.n, r.k, r.a, hours(r.s), r.t];
  for (let c = 0; c < texts.length; c++) {
    const text = cells[c].firstChild;
    if (text.nodeValue !== texts[c]) text.nodeValue = texts[c];
  }
}
function appendRows(body, rows) {
  const lines = document.createDocumentFragment();
  for (const i of rows) setRow(lines.appendChild(ROW.cloneNode(true)), i);
  body.appendChild(lines);
}
// Makes a table body show these rows, reusing the rows it has.
function writeRows(body, rows) {
  if (rows.length === 0) {
    childrenOf(body, 1, () => EMPTY_ROW(COLUMNS.length), line => line.cells.length === 1);
    return;
  }
  if (body.firstElementChild !== null && body.firstElementChild.cells.length !== COLUMNS.length)
    body.firstElementChild.remove();
  let line = body.firstElementChild, r = 0;
  for (; line !== null && r < rows.length; line = line.nextElementSibling) setRow(line, rows[r++]);
  while (line !== null) {
    const next = line.nextElementSibling;
    line.remove();
    line = next;
  }
  appendRows(body, rows.subarray ? rows.subarray(r) : rows.slice(r));
}

// An open month's table draws a screenful or two of its rows, and the next ones whenever its
// last row comes near the view: a month of thousands of rows would otherwise take seconds to
// lay out and paint, at opening and at every keystroke. Its summary counts and totals every
// row.
const MONTH_PAGE = 50;
const windows = new WeakMap();
const nearTheEnd = new IntersectionObserver(seen => {
  for (const entry of seen) {
    if (!entry.isIntersecting) continue;
    nearTheEnd.unobserve(entry.target);
    const table = entry.target.closest("table");
    if (table) drawMore(table, MONTH_PAGE);
  }
}, {rootMargin: "0px 0px 600px 0px"});
function windowed(table, rows) {
  windows.set(table, {rows, drawn: Math.min(MONTH_PAGE, rows.length)});
  writeRows(table.tBodies[0], rows.slice(0, MONTH_PAGE));
  watchEnd(table);
}
function watchEnd(table) {
  const shown = windows.get(table);
  if (shown && shown.drawn < shown.rows.length) nearTheEnd.observe(table.tBodies[0].lastElementChild);
}
function drawMore(table, count) {
  const shown = windows.get(table);
  if (!shown || shown.drawn >= shown.rows.length) return;
  const next = shown.rows.slice(shown.drawn, shown.drawn + count);
  appendRows(table.tBodies[0], next);
  shown.drawn += next.length;
  watchEnd(table);
}
// Paper has no scrolling: every row of the open months is drawn for it.
window.addEventListener("beforeprint", () => {
  for (const table of $("sessions-host").querySelectorAll("details table")) drawMore(table, Infinity);
});

function monthSection(b, tracked) {
  const label = "<span class=\"label\">" + esc(b.l + " " + b.s) + "</span>";
  return made(tracked
    ? "<details class=\"month\" data-month=\"" + esc(b.k) + "\"><summary>" + label +
      "<span class=\"count\"></span><span class=\"num\"></span></summary></details>"
    : "<div class=\"empty-month\">" + label + "<span>nothing tracked</span></div>");
}
function renderSessions(rows, sum) {
  const host = $("sessions-host"), more = $("more"), count = $("session-count");
  if (BY_MONTH && !state.month) {
    // Counted by month; a month's rows are listed only once it is opened.
    const counts = new Int32Array(MONTHS_OF_DAYS.length), totals = new Float64Array(counts.length);
    for (let d = 0; d < DAYS.length; d++) {
      counts[DAY_MONTH_NUMBERS[d]] += sum.dayRows[d];
      totals[DAY_MONTH_NUMBERS[d]] += sum.daySeconds[d];
    }
    state.monthRows = new Map();
    state.monthSource = rows;
    nearTheEnd.disconnect();
    const months = BUCKETS.map(b => MONTHS_OF_DAYS.indexOf(b.k));
    const tracked = months.map(month => month >= 0 && counts[month] > 0);
    const sections = childrenOf(host, BUCKETS.length, n => monthSection(BUCKETS[n], tracked[n]),
      (section, n) => section.nodeName === (tracked[n] ? "DETAILS" : "DIV"));
    BUCKETS.forEach((b, n) => {
      if (!tracked[n]) return;
      const section = sections[n], month = months[n], open = state.openMonths.has(b.k);
      const summary = section.firstElementChild;
      setText(summary.children[1], counted(counts[month], "session", "sessions"));
      setText(summary.children[2], hours(totals[month]));
      if (section.open !== open) section.open = open;
      let table = section.querySelector("table");
      if (open) {
        state.monthRows.set(b.k, sorted(rowsOfMonth(rows, b.k)));
        if (table === null) table = section.appendChild(sessionsTable());
        markSort(table);
        windowed(table, state.monthRows.get(b.k));
      } else if (table !== null) table.remove();
    });
    setText(count, counted(rows.length, "session", "sessions"));
    setHidden(more, true);
    return;
  }
  const all = sorted(rows);
  const shown = Math.min(state.shown, all.length);
  const rest = all.length - shown;
  if (host.childElementCount !== 1 || host.firstElementChild.nodeName !== "TABLE")
    host.replaceChildren(sessionsTable());
  markSort(host.firstElementChild);
  writeRows(host.firstElementChild.tBodies[0], all.slice(0, shown));
  setText(count, rest > 0 ? shown + " of " + all.length : counted(all.length, "session", "sessions"));
  setHidden(more, rest <= 0);
  setText(more, rest > 0 ? "Show " + Math.min(PAGE, rest) + " more of " + rest : "");
}

const field = $("q");
field.addEventListener("input", () => {
  state.query = field.value;
  state.shown = PAGE;
  render();
});
$("reset").addEventListener("click", () => {
  state.query = "";
  field.value = "";
  state.shown = PAGE;
  render();
});
$("grouping").addEventListener("click", event => {
  const chip = event.target.closest("button[data-group]");
  if (!chip) return;
  state.group = chip.dataset.group;
  for (const other of $("grouping").querySelectorAll("button"))
    other.classList.toggle("on", other === chip);
  render();
});
$("more").addEventListener("click", () => {
  state.shown += PAGE;
  render();
});
$("breakdown-more").addEventListener("click", () => {
  state.breakdownShown += BREAKDOWN_PAGE;
  render();
});
$("months").addEventListener("click", event => {
  const chip = event.target.closest("button[data-month]");
  if (!chip || chip.disabled) return;
  state.month = chip.dataset.month;
  state.shown = PAGE;
  state.breakdownShown = BREAKDOWN_PAGE;
  render();
});
// Tables come and go with the months, so the container handles the column clicks.
$("sessions-host").addEventListener("click", event => {
  const head = event.target.closest("th[data-sort]");
  if (!head) return;
  const key = head.dataset.sort;
  if (state.sortKey === key) state.ascending = !state.ascending;
  else {
    state.sortKey = key;
    state.ascending = key !== "s";
  }
  render();
});
// A month's rows become a table only while its section is open.
$("sessions-host").addEventListener("toggle", event => {
  const section = event.target;
  if (!(section instanceof HTMLDetailsElement)) return;
  const key = section.dataset.month;
  const table = section.querySelector("table");
  if (section.open) {
    state.openMonths.add(key);
    if (!table) {
      const rows = sorted(state.monthRows.get(key) || rowsOfMonth(state.monthSource, key));
      state.monthRows.set(key, rows);
      const added = section.appendChild(sessionsTable());
      markSort(added);
      windowed(added, rows);
    }
  } else {
    state.openMonths.delete(key);
    if (table) {
      nearTheEnd.unobserve(table.tBodies[0].lastElementChild);
      table.remove();
    }
  }
}, true);
ROWS_READ.then(() => {
  render();
  // Folding starts once the first frame is on its way.
  requestAnimationFrame(() => setTimeout(foldInSlices, 0));
});
)js";
// clang-format on

} // namespace vok::reportpage
