// Browser harness for the page tests: Debian's Chromium, headless, driven by playwright-core.
//
// The built documents (TESSEL_WEBUI_DIST, else webui/dist) are served from memory the way the
// plug-in's resource provider serves them: same request-path rules, same MIME table (no
// charset), "__CORVANEVER__" replaced by a build id in index.html only, nothing for unknown
// paths. They are served under a fixed origin that no network knows; every request to any
// other address is blocked and recorded, so a page that reaches for the network shows up.
//
// A stand-in for the web view's page object, window.__JUCE__, is installed before any page
// script runs (or later, or never): its backend.emitEvent records every call with a
// timestamp, and its backend.addEventListener registers listeners that a test fires as
// engine events.
//
//   import { openPage, closeBrowser } from './harness.mjs';
//   const h = await openPage();                       // main view, stand-in installed at once
//   await h.waitForEvent('requestFullState');
//   await h.fire('fullState', stateDocument);
//   const sent = await h.events();                    // [{ name, payload, t, wall }]
//   await h.close();
//
// The shared browser is closed by an after() hook that importing this module registers.

import fs from 'node:fs';
import path from 'node:path';
import { after } from 'node:test';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const webuiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const modulesDir = process.env.TESSEL_WEBUI_NODE_MODULES || path.join(webuiDir, 'node_modules');
const { chromium } = createRequire(path.join(modulesDir, 'noop.js'))('playwright-core');

export const origin = 'http://corvane.test';
export const distDir = process.env.TESSEL_WEBUI_DIST || path.join(webuiDir, 'dist');
export const chromiumPath = process.env.TESSEL_CHROMIUM || '/usr/bin/chromium';

const chromiumFlags = [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
];

//==============================================================================
// Serving, as the resource provider does it.

export const placeholder = '__CORVANEVER__';

const mimeRules = [
    ['.html', 'text/html'],
    ['.jsx', 'text/javascript'],
    ['.js', 'text/javascript'],
    ['.css', 'text/css'],
    ['.json', 'application/json'],
    ['.svg', 'image/svg+xml'],
    ['.png', 'image/png'],
    ['.jpg', 'image/jpeg'],
    ['.jpeg', 'image/jpeg'],
    ['.mp4', 'video/mp4'],
];

export function mimeType(requestPath) {
    for (const [suffix, type] of mimeRules)
        if (requestPath.endsWith(suffix)) return type;
    return 'application/octet-stream';
}

/** The request path for an address: without the origin, one leading "/", the query and the
    fragment; nothing left is the page itself. */
export function requestPath(address) {
    let p = address.startsWith(origin) ? address.slice(origin.length) : address;
    if (p.startsWith('/')) p = p.slice(1);
    const q = p.indexOf('?');
    if (q >= 0) p = p.slice(0, q);
    const f = p.indexOf('#');
    if (f >= 0) p = p.slice(0, f);
    return p === '' ? 'index.html' : p;
}

/** A build id in the plug-in's form, e.g. "Jun__5_2026_20_51_43", for a given time. */
export function makeBuildId(date = new Date()) {
    const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    const two = (n) => String(n).padStart(2, '0');
    const compileDate = `${months[date.getMonth()]} ${String(date.getDate()).padStart(2, ' ')} ${date.getFullYear()}`;
    const compileTime = `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
    return `${compileDate}_${compileTime}`.replace(/[ :]/g, '_');
}

export const buildId = makeBuildId();

/** Every file of a document folder, keyed by its request path. */
export function loadDocuments(dir = distDir) {
    if (!fs.existsSync(path.join(dir, 'index.html')))
        throw new Error(`no built page in ${dir} (build it: node build.mjs, or the CMake target tessel_webui_build)`);
    const docs = new Map();
    const walk = (d, prefix) => {
        for (const e of fs.readdirSync(d, { withFileTypes: true })) {
            const rel = prefix ? `${prefix}/${e.name}` : e.name;
            if (e.isDirectory()) walk(path.join(d, e.name), rel);
            else if (e.isFile()) docs.set(rel, fs.readFileSync(path.join(d, e.name)));
        }
    };
    walk(dir, '');
    return docs;
}

// The built documents, read once per test file: every page of a file is served the same ones.
let builtDocumentsCache = null;
function builtDocuments() {
    builtDocumentsCache ??= loadDocuments();
    return builtDocumentsCache;
}

/** The answer for one address: { path, body, contentType }, or null when nothing matches. */
export function serve(documents, address, id = buildId) {
    const p = requestPath(address);
    if (!documents.has(p)) return null;
    let body = documents.get(p);
    if (p === 'index.html')
        body = Buffer.from(body.toString('utf8').replaceAll(placeholder, id), 'utf8');
    return { path: p, body, contentType: mimeType(p) };
}

//==============================================================================
// The browser, shared by the pages of one test file.

let browserPromise = null;

export function getBrowser() {
    // Playwright gives each launch a fresh temporary profile folder and removes it afterwards.
    browserPromise ??= chromium.launch({
        executablePath: chromiumPath,
        headless: true,
        args: chromiumFlags,
    });
    return browserPromise;
}

export async function closeBrowser() {
    if (!browserPromise) return;
    const b = browserPromise;
    browserPromise = null;
    await (await b).close();
}

after(closeBrowser);

//==============================================================================
// The stand-in for window.__JUCE__, and its record. Runs in the page before its scripts.

function installStandIn({ delayMs, omit }) {
    const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
    const record = {
        emitted: [],
        listeners: new Map(),
        installedAt: null,
    };
    const backend = {
        emitEvent(name, payload) {
            record.emitted.push({ name: String(name), payload: clone(payload), t: performance.now(), wall: Date.now() });
        },
        addEventListener(name, fn) {
            const key = String(name);
            if (!record.listeners.has(key)) record.listeners.set(key, []);
            record.listeners.get(key).push(fn);
            return [key, fn];
        },
        removeEventListener(token) {
            if (!Array.isArray(token)) return;
            const list = record.listeners.get(token[0]);
            const i = list ? list.indexOf(token[1]) : -1;
            if (i >= 0) list.splice(i, 1);
        },
    };
    // Calls the listeners of one engine event the way the web view does: each with its own
    // copy of the payload; a listener that throws becomes an uncaught page error.
    record.fire = (name, payload) => {
        const fns = (record.listeners.get(name) || []).slice();
        let errors = 0;
        const t0 = performance.now();
        for (const fn of fns) {
            try {
                fn(clone(payload));
            } catch (e) {
                ++errors;
                setTimeout(() => { throw e; }, 0);
            }
        }
        return { listeners: fns.length, errors, ms: performance.now() - t0, t: t0 };
    };
    record.listenerNames = () => [...record.listeners.keys()].filter((k) => record.listeners.get(k).length > 0);
    Object.defineProperty(window, '__tesselHarness', { value: record });

    if (omit) return;
    const install = () => {
        window.__JUCE__ = { backend };
        record.installedAt = performance.now();
    };
    if (delayMs > 0) setTimeout(install, delayMs);
    else install();
}

// Pauses every endless animation of the document, on elements and pseudo-elements alike,
// whenever a CSS animation starts (an endless one included); the document keeps what it shows at
// that moment.
function holdEndlessAnimations() {
    const hold = () => {
        for (const a of document.getAnimations())
            if (a.playState === 'running' && a.effect && a.effect.getTiming().iterations === Infinity) a.pause();
    };
    document.addEventListener('animationstart', hold, true);
}

//==============================================================================
// Pages.

/** What every context's local storage holds before its first page loads: the workflow tour
    counts as dismissed, since it opens 320 ms after mount and would cover the page. */
export const seededStorage = Object.freeze({ 'corvane.quickstart.dismissed': '1' });

/**
 * Opens the page in a fresh browser context (its own storage) and waits for its load event.
 *
 * options:
 *   view       'main' (default) loads "index.html?v=<build>", 'snapshot' "index.html?view=snapshot&v=<build>"
 *   query      the whole query text instead (without "?")
 *   juce       true (default): stand-in installed before the page runs; false: none at all;
 *              a number: installed after that many milliseconds
 *   viewport   { width, height }, default 1280 × 640
 *   overrides  { [requestPath]: string | Buffer | null } documents to serve instead of the built
 *              ones (null: answer nothing), e.g. a script that throws
 *   initScripts  extra functions or source texts to run before the page's scripts
 *   storage    { key: value } put into local storage once, before the context's first page
 *              runs; it is laid over `seededStorage` (the workflow tour marked as dismissed, so
 *              that it does not open over the pads); a value of null leaves that key out
 *   waitUntil  'load' (default), 'domcontentloaded' or 'commit'
 *   clock      true or playwright clock.install options: the page runs on playwright's clock
 *              (timers, animation frames, performance.now), installed before it loads
 *   endless    'paused' (default): each endless animation of the page (the pillows' comets, the
 *              logo pill's wander, ...) is paused where it stands as soon as it starts. Turning
 *              and compositing them keeps about one core busy the whole time a page is open,
 *              which on a small machine slows every other test down. 'running' for the tests
 *              about them. Finite animations and the logo video run as ever.
 *
 * The handle: { page, context, url, errors, consoleMessages, requests, blocked,
 *   events(), fire(name, payload), waitForEvent(name, opts), waitForEventCount(count, opts),
 *   listenerNames(), openSecond(opts),
 *   close() }.
 * openSecond({ view, query, waitUntil }) opens one more page in the same context (the same
 * storage, served documents and stand-in settings) and returns a handle of its own whose
 * close() closes only that page.
 * errors are the page's uncaught errors (messages), requests every answered or refused
 * request path ({ path, status }), blocked every address outside the origin.
 */
export async function openPage(options = {}) {
    const {
        view = 'main',
        query,
        juce = true,
        viewport = { width: 1280, height: 640 },
        overrides = {},
        initScripts = [],
        storage = null,
        waitUntil = 'load',
        clock = false,
        endless = 'paused',
    } = options;

    const documents = builtDocuments();
    const browser = await getBrowser();
    const context = await browser.newContext({
        viewport, deviceScaleFactor: 1, serviceWorkers: 'block',
    });

    const requests = [];
    const blocked = [];
    await context.route('**/*', async (route) => {
        const address = route.request().url();
        if (!address.startsWith(`${origin}/`)) {
            blocked.push(address);
            await route.abort('blockedbyclient');
            return;
        }
        const p = requestPath(address);
        let answer;
        if (Object.prototype.hasOwnProperty.call(overrides, p)) {
            const o = overrides[p];
            answer = o === null ? null : { path: p, body: Buffer.isBuffer(o) ? o : Buffer.from(String(o), 'utf8'), contentType: mimeType(p) };
        } else {
            answer = serve(documents, address);
        }
        if (!answer) {
            requests.push({ path: p, status: 404 });
            await route.fulfill({ status: 404, body: '' });
            return;
        }
        requests.push({ path: p, status: 200 });
        await route.fulfill({ status: 200, headers: { 'Content-Type': answer.contentType }, body: answer.body });
    });

    const omit = juce === false;
    const delayMs = typeof juce === 'number' ? juce : 0;
    await context.addInitScript(seedStorage, { entries: storageEntries(storage), mark: seededMark, origin });
    await context.addInitScript(installStandIn, { delayMs, omit });
    if (endless === 'paused') await context.addInitScript(holdEndlessAnimations);
    else if (endless !== 'running') throw new Error(`openPage: endless must be 'paused' or 'running', not ${endless}`);
    for (const s of initScripts)
        await context.addInitScript(typeof s === 'function' ? s : { content: String(s) });

    const first = await attachPage(context, { view, query, waitUntil, clock });
    first.requests = requests;
    first.blocked = blocked;
    first.close = () => context.close();
    first.openSecond = async (opts = {}) => {
        const second = await attachPage(context, { view, waitUntil, ...opts });
        second.requests = requests;
        second.blocked = blocked;
        return second;
    };
    return first;
}

// Local storage is seeded by a script that runs before the page's own in every document of the
// context, and writes only in the first: a cookie (which the page never reads) marks the
// context as seeded, so a reload or a second page finds what the pages before it left. (A
// storage state given to newContext does the same, but costs a page of its own per context,
// about a second on a small machine.)
const seededMark = 'tessel-harness-seeded';

function storageEntries(storage) {
    return Object.entries({ ...seededStorage, ...(storage || {}) })
        .filter(([, v]) => v !== null && v !== undefined)
        .map(([name, value]) => [name, String(value)]);
}

function seedStorage({ entries, mark, origin: served }) {
    if (location.origin !== served || document.cookie.split('; ').includes(`${mark}=1`)) return;
    for (const [name, value] of entries) localStorage.setItem(name, value);
    document.cookie = `${mark}=1; path=/`;
}

async function attachPage(context, { view = 'main', query, waitUntil = 'load', clock = false }) {
    const page = await context.newPage();
    if (clock) await page.clock.install(clock === true ? {} : clock);
    const errors = [];
    const consoleMessages = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => consoleMessages.push({ type: m.type(), text: m.text() }));

    const q = query ?? (view === 'snapshot' ? `view=snapshot&v=${buildId}` : `v=${buildId}`);
    const url = `${origin}/index.html?${q}`;
    await page.goto(url, { waitUntil });

    return {
        page,
        context,
        url,
        errors,
        consoleMessages,
        events: () => getEmittedEvents(page),
        fire: (name, payload) => fireEngineEvent(page, name, payload),
        waitForEvent: (name, opts) => waitForEmittedEvent(page, name, opts),
        waitForEventCount: (count, opts) => waitForEventCount(page, count, opts),
        listenerNames: () => page.evaluate(() => window.__tesselHarness.listenerNames()),
        close: () => page.close(),
    };
}

/** Every event the page sent, in order: { name, payload, t (ms since navigation), wall (ms epoch) }. */
export function getEmittedEvents(page) {
    return page.evaluate(() => window.__tesselHarness.emitted);
}

/** Fires one engine event at the page's listeners: { listeners (count called), errors, ms
    (time spent inside the listeners), t (when, ms since navigation) }. */
export function fireEngineEvent(page, name, payload) {
    return page.evaluate(([n, p]) => window.__tesselHarness.fire(n, p), [name, payload]);
}

/** Waits until the page has sent an event of this name (optionally after index `since`, and
    matching `where(payload)` given as a function source or function) and returns it. */
export async function waitForEmittedEvent(page, name, { since = 0, timeout = 20000, where = null } = {}) {
    const whereSource = where ? String(where) : null;
    const handle = await page.waitForFunction(([n, from, w]) => {
        const test = w ? (0, eval)(`(${w})`) : null;
        const list = window.__tesselHarness.emitted;
        for (let i = from; i < list.length; ++i)
            if (list[i].name === n && (!test || test(list[i].payload))) return { index: i, ...list[i] };
        return null;
    }, [name, since, whereSource], { timeout, polling: 'raf' });
    return handle.jsonValue();
}

/** Waits until the page has sent at least `count` events after index `since`, and returns them. */
export async function waitForEventCount(page, count, { since = 0, timeout = 20000 } = {}) {
    await page.waitForFunction(([from, n]) => window.__tesselHarness.emitted.length - from >= n, [since, count], { timeout, polling: 'raf' });
    return (await getEmittedEvents(page)).slice(since);
}

/** Waits in node until `check()` (sync or async) gives a truthy value, and returns it; a
    rejection after `timeout` ms names `what`. For records kept on this side, such as
    consoleMessages, which arrive after the page has written them. */
export async function waitUntil(check, { timeout = 20000, what = 'condition' } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
        const v = await check();
        if (v) return v;
        if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 20));
    }
}

/** Resolves after the page has painted twice more (a full frame after the current work). */
export function nextFrames(page) {
    return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
}
