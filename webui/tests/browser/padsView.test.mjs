// The pads as a person sees them and as fast as they follow the engine: popups on screen at
// both design scales, the linked mode's triplet playheads under playwright's clock, the cost
// of one "playhead" event and the renders per bar with no engine events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { allClusterSlots, slotAt } from '../../src/logic/parallelPlayheads.js';

const shotDir = process.env.TESSEL_SCREENSHOT_DIR || path.join(os.tmpdir(), 'tessel-webui-shots');

// Counts React commits through the hook React DOM reports to (it does so in production builds too).
function countCommits() {
    window.__commits = 0;
    window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
        supportsFiber: true, isDisabled: false, renderers: new Map(),
        inject() { return 1; }, checkDCE() {}, onScheduleFiberRoot() {}, onCommitFiberUnmount() {}, onPostCommitFiberRoot() {},
        onCommitFiberRoot() { window.__commits++; },
    };
}

// Four clusters live, linked mode on, steady speeds, a ratchet and a hold: the full main view.
const fullDoc = () => engineDocument({
    linkedMode: 1, divMult: 3,
    holdCount: Object.assign(new Array(32).fill(1), { 4: 2 }),
    ratchetCount: Object.assign(new Array(32).fill(1), { 17: 3 }),
});

// With clock: playwright's clock runs the page from its first script (flowing until paused).
async function openFull(options = {}, { clock = false } = {}) {
    const h = await openPage(options);
    if (clock) {
        await h.page.clock.install();
        await h.page.reload();
    }
    await h.waitForEvent('requestFullState', { timeout: 20000 });
    await h.fire('fullState', fullDoc());
    await waitReady(h.page);
    await h.page.click('[data-info-id="add_triplet"]');
    await h.page.waitForSelector('[data-cluster-area][data-triplets="1"][data-linked="1"]');
    return h;
}

test('popups at 1280 x 640 and 640 x 320 stay inside the view and show all their content', async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    for (const [w, hgt] of [[1280, 640], [640, 320]]) {
        // Placed as a musician sees them: with the page's endless animations running.
        const h = await openFull({ viewport: { width: w, height: hgt }, endless: 'running' });
        try {
            const cases = [
                ['add_ratch', 'ratchet', 'svg[data-cluster="1"] rect[data-step="2"]'],
                ['add_ratch', 'ratchet', 'svg[data-cluster="2"] rect[data-step="4"]'],
                ['hold_steps', 'hold', 'svg[data-cluster="1"] rect[data-step="3"]'],
                ['hold_steps', 'hold', 'svg[data-cluster="2"] rect[data-step="5"]'],
            ];
            for (const [button, kind, target] of cases) {
                const on = await h.page.$eval('[data-cluster-area]', (el, k) => el.dataset[k] === '1', kind === 'hold' ? 'holdMode' : 'ratchetMode');
                if (!on) await h.page.click(`[data-info-id="${button}"]`);
                // The view bounces in under a transform when first shown, and a popup pops in: a
                // place on screen is final once no finite animation moves the element or a parent.
                const settled = (sel) => h.page.waitForFunction((s) => {
                    const el = document.querySelector(s);
                    for (let n = el; n; n = n.parentElement)
                        if (n.getAnimations().some((a) => a.playState === 'running' && a.effect.getComputedTiming().iterations !== Infinity)) return false;
                    return el !== null;
                }, sel, { timeout: 30000 });
                await settled(target);
                await h.page.click(target);
                await nextFrames(h.page);
                await settled(`[data-popup="${kind}"]`);
                const fit = await h.page.$eval(`[data-popup="${kind}"]`, (el) => {
                    const r = el.getBoundingClientRect();
                    const clipped = [...el.querySelectorAll('*')].filter((c) => c.scrollWidth > c.clientWidth + 1 && getComputedStyle(c).overflow !== 'visible');
                    const outside = [...el.querySelectorAll('span, button, [data-ratchet-preview]')].filter((c) => {
                        const b = c.getBoundingClientRect();
                        return b.right > r.right + 0.5 || b.bottom > r.bottom + 0.5 || b.left < r.left - 0.5 || b.top < r.top - 0.5;
                    });
                    return { l: r.left, t: r.top, r: r.right, b: r.bottom, over: el.scrollHeight > el.clientHeight, clipped: clipped.length, outside: outside.map((c) => c.textContent) };
                });
                assert.ok(fit.l >= 0 && fit.t >= 0 && fit.r <= w && fit.b <= hgt, `${kind} inside ${w}x${hgt}: ${JSON.stringify(fit)}`);
                assert.deepEqual([fit.over, fit.clipped, fit.outside], [false, 0, []], `${kind} content fits`);
                await h.page.screenshot({ path: path.join(shotDir, `pads-${kind}-${target.match(/"(\d)".*"(\d)"/).slice(1).join('')}-${w}x${hgt}.png`) });
            }
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    }
});

test('linked mode: each cluster walks its own slots and lights its triplet dots; dots toggle in the page only', async () => {
    const h = await openFull({}, { clock: true });
    try {
        const base = (await h.events()).length;
        await h.page.click('svg[data-cluster="0"] [data-triplet="1"] circle:last-child');
        await nextFrames(h.page);
        assert.equal(await h.page.getAttribute('svg[data-cluster="0"] [data-triplet="1"]', 'data-on'), '1');
        assert.deepEqual((await h.events()).slice(base).map((e) => e.name), [], 'triplet dots stay in the page');

        await h.fire('transport', { bpm: 120, playing: true });
        await h.page.clock.pauseAt(Date.now() + 60000);
        const seen = new Set();
        for (let k = 0; k < 60; k++) {
            await h.page.clock.runFor(50);
            for (const id of await h.page.$$eval('[data-triplet][data-playing="1"]', (els) => els.map((e) => e.closest('svg').dataset.cluster + ':' + e.dataset.triplet)))
                seen.add(id);
        }
        // Speeds 0.5, 1, 2, 1: in 3 s even the half-speed cluster reaches both of its triplet slots.
        assert.deepEqual([...seen].sort(), ['0:0', '0:1', '1:0', '1:1', '2:0', '2:1', '3:0', '3:1']);
        await h.fire('transport', { bpm: 120, playing: false });
        await h.page.clock.runFor(50);
        assert.equal(await h.page.locator('[data-triplet][data-playing="1"]').count(), 0, 'stopped: no parallel playhead');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('measure: one "playhead" with the full main view, and React commits per bar without engine events', async () => {
    const h = await openFull({ initScripts: [countCommits] }, { clock: true });
    try {
        await h.fire('transport', { bpm: 120, playing: true });
        // Main-thread time from the listener call until the render, commit and effects it queued have run.
        const heads = Array.from({ length: 41 }, (_, k) => {
            const cluster = k % 16 < 8 ? 0 : 2;
            return { cluster, step: k % 8, partnerCluster: cluster + 1, partnerStep: k % 8 };
        });
        // Wall time from the call until three tasks later, and the main thread's own (CPU) time over
        // the same span from a trace, which other processes on the machine do not inflate.
        const cdp = await h.page.context().newCDPSession(h.page);
        const trace = [];
        cdp.on('Tracing.dataCollected', (d) => trace.push(...d.value));
        const complete = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
        await cdp.send('Tracing.start', { categories: 'devtools.timeline,toplevel', transferMode: 'ReportEvents' });
        const walls = await h.page.evaluate(async (list) => {
            const hop = () => new Promise((r) => { const ch = new MessageChannel(); ch.port1.onmessage = r; ch.port2.postMessage(0); });
            const times = [];
            for (const p of list) {
                const t0 = performance.now();
                console.timeStamp('playhead-start');
                window.__tesselHarness.fire('playhead', p);
                await hop(); await hop(); await hop();
                console.timeStamp('playhead-end');
                times.push(performance.now() - t0);
                await new Promise((r) => setTimeout(r, 15));
            }
            return times;
        }, heads);
        await cdp.send('Tracing.end');
        await complete;
        const marks = trace.filter((e) => e.name === 'TimeStamp');
        const tid = marks[0].tid;
        const tasks = trace.filter((e) => e.tid === tid && e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask');
        const starts = marks.filter((m) => m.args.data.message === 'playhead-start');
        const ends = marks.filter((m) => m.args.data.message === 'playhead-end');
        const cpus = starts.map((st, i) => tasks.filter((t) => t.ts + t.dur >= st.ts && t.ts <= ends[i].ts).reduce((a, t) => a + (t.tdur || 0), 0) / 1000);
        const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
        const wall = median(walls);
        const cpu = median(cpus);
        // React's own work for one event, rendered, committed and its effects run at once.
        const react = await h.page.evaluate(async (list) => {
            const times = [];
            for (const p of list) {
                const t0 = performance.now();
                ReactDOM.flushSync(() => window.__tesselHarness.fire('playhead', p));
                times.push(performance.now() - t0);
                await new Promise((r) => setTimeout(r, 15));
            }
            return times;
        }, heads);

        await h.page.clock.pauseAt(Date.now() + 60000);
        await h.page.clock.runFor(500);
        const before = await h.page.evaluate(() => window.__commits);
        await h.page.clock.runFor(2000); // one bar at 120 beats per minute
        const perBar = (await h.page.evaluate(() => window.__commits)) - before;

        // The most the parallel playheads can ask for: one commit per slot change of any cluster.
        const o = { playing: true, enabled: true, bpm: 120, speeds: [0.5, 1, 2, 1], tripletsActive: true, length: 32, holds: null, slotStart: [0, 0, 0, 0], slotEnd: [7, 7, 7, 7] };
        const slots = allClusterSlots({ ...o, holds: fullDoc().holdCount.reduce((t, n, i) => { t[i >> 3][i & 7] = n; return t; }, [[], [], [], []]) });
        const changes = new Set();
        for (let t = 0; t < 4000; t += 1) {
            const now = slots.map((s) => JSON.stringify(slotAt(s, t))).join();
            const prev = slots.map((s) => JSON.stringify(slotAt(s, t - 1))).join();
            if (now !== prev) changes.add(t);
        }
        console.log(`[timing] pads: main-thread time to apply one "playhead" (full view, linked, triplets), median of ${heads.length}: ${cpu.toFixed(2)} ms thread time, ${wall.toFixed(2)} ms wall, ${median(react).toFixed(2)} ms of it React's synchronous work`);
        console.log(`[timing] pads: React commits per bar without engine events: ${perBar} (slot changes in a bar: ${changes.size / 2})`);
        assert.equal(starts.length, heads.length);
        assert.ok(cpu > 0 && cpu <= wall + 1, `playhead apply ${cpu} ms`);
        // Other layers of the page (the chord sequencer, the guidance pill) may add a few of their own.
        assert.ok(perBar > 0 && perBar <= changes.size / 2 + 8, `commits per bar ${perBar}`);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});
