// The step pads in the running view: what a click, a drag, a popup control or a badge sends
// to the engine in each edit mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { popupPlacement } from '../../src/logic/stepEditing.js';

let h;
before(async () => {
    h = await openPage();
    await h.waitForEvent('requestFullState', { timeout: 20000 });
});
after(async () => { if (h) await h.close(); });

const clusterEvents = new Set(['setSlotParam', 'setSlotMode', 'setSlotSpeed', 'setSlotChord']);
const ratchetCells = (over = {}) => {
    const count = new Array(32).fill(1);
    for (const [i, n] of Object.entries(over)) count[i] = n;
    return count;
};

// A fresh engine state and page-only state, and the index after which to read what went out.
async function reset(over = {}) {
    await h.fire('fullState', engineDocument(over));
    await waitReady(h.page);
    await h.page.evaluate(() => {
        for (const b of document.querySelectorAll('[data-popup-close]')) b.click();
    });
    await nextFrames(h.page);
    return (await h.events()).length;
}
async function sentSince(from, { keepSlotEvents = false } = {}) {
    await nextFrames(h.page);
    const list = (await h.events()).slice(from);
    return list.filter((e) => keepSlotEvents || !clusterEvents.has(e.name)).map((e) => ({ name: e.name, payload: e.payload }));
}
// The mode each button switches, as the cluster area reports it.
const modeFlag = { add_ratch: 'ratchetMode', hold_steps: 'holdMode', hide_details: 'minimal', add_triplet: 'triplets', link_pair: 'linked' };
async function setMode(infoId, on) {
    const active = () => h.page.$eval('[data-cluster-area]', (el, k) => el.dataset[k] === '1', modeFlag[infoId]);
    if ((await active()) !== on) await h.page.click(`[data-info-id="${infoId}"]`);
    await nextFrames(h.page);
    assert.equal(await active(), on, infoId);
}
const pad = (c, s) => `svg[data-cluster="${c}"] rect[data-step="${s}"]`;
async function centreOf(selector) {
    const b = await h.page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}
const cellsOf = (events, name, field = 'value') => {
    const last = events.filter((e) => e.name === name).slice(-32);
    return last.map((e) => e.payload[field]);
};

test('pad clicks in each edit mode send their tables', async () => {
    const rests = new Array(32).fill(0);
    rests[9] = 1;
    const cases = [
        {
            name: 'plain click flips the manual override', doc: {}, mode: null, click: [0, 2],
            check: (ev) => {
                assert.deepEqual([...new Set(ev.map((e) => e.name))], ['setManualOverride']);
                assert.deepEqual(cellsOf(ev, 'setManualOverride').map((v, i) => (v ? i : -1)).filter((i) => i >= 0), [2]);
            },
        },
        {
            name: 'a click on a rested pad lifts the rest only', doc: { restSteps: rests }, mode: null, click: [1, 1],
            check: (ev) => {
                assert.deepEqual([...new Set(ev.map((e) => e.name))], ['setRest']);
                assert.ok(cellsOf(ev, 'setRest').every((v) => v === 0));
            },
        },
        {
            name: 'ADD RATCH: a click stores the default ratchet and opens its popup', doc: {}, mode: 'add_ratch', click: [3, 6],
            check: (ev) => {
                assert.deepEqual([...new Set(ev.map((e) => e.name))], ['setStepRatchet']);
                const cell = ev.filter((e) => e.name === 'setStepRatchet')[30].payload;
                assert.deepEqual(cell, { slot: 3, step: 6, count: 6, shape: 0.5, decay: 0.09 });
                assert.ok(ev.filter((e) => e.name === 'setStepRatchet' && e.payload.step !== 6 || e.payload.slot !== 3)
                    .every((e) => e.payload.count === 1 && e.payload.decay === 0));
            },
            popup: 'ratchet',
        },
        {
            name: 'ADD RATCH on a step with a ratchet keeps it and sends nothing', doc: {
                ratchetCount: ratchetCells({ 30: 3 }), ratchetShape: new Array(32).fill(0.2), ratchetDecay: new Array(32).fill(0.5),
            }, mode: 'add_ratch', click: [3, 6], check: (ev) => assert.deepEqual(ev, []), popup: 'ratchet',
        },
        { name: 'HOLD STEPS: a click only opens the popup', doc: {}, mode: 'hold_steps', click: [2, 4], check: (ev) => assert.deepEqual(ev, []), popup: 'hold' },
        {
            name: 'a pad beyond the sequence length takes no click', doc: { seqLength: 12 }, mode: null, click: [2, 1], force: true,
            check: (ev) => assert.deepEqual(ev, []),
        },
        {
            name: 'in linked mode cluster 3 lives where cluster 2 walks', doc: { seqLength: 12, linkedMode: 1 }, mode: null, click: [3, 2],
            check: (ev) => assert.deepEqual(cellsOf(ev, 'setManualOverride').map((v, i) => (v ? i : -1)).filter((i) => i >= 0), [26]),
        },
    ];
    for (const c of cases) {
        const from = await reset(c.doc);
        await setMode('add_ratch', c.mode === 'add_ratch');
        await setMode('hold_steps', c.mode === 'hold_steps');
        const base = (await h.events()).length;
        const target = pad(...c.click);
        if (c.force) {
            assert.equal(await h.page.locator(target).evaluate((el) => el.closest('[data-pad]').getAttribute('data-disabled')), '1', c.name);
            const p = await centreOf(target);
            await h.page.mouse.click(p.x, p.y);
            await h.page.waitForTimeout(100);
        } else {
            await h.page.click(target);
        }
        c.check(await sentSince(base), c.name);
        const popups = await h.page.$$eval('[data-popup]', (els) => els.map((e) => [e.dataset.popup, +e.dataset.cluster, +e.dataset.step]));
        assert.deepEqual(popups, c.popup ? [[c.popup, c.click[0], c.click[1]]] : [], c.name);
        assert.ok(from <= base);
    }
    await setMode('add_ratch', false);
    await setMode('hold_steps', false);
    assert.deepEqual(h.errors, []);
});

test('popup controls: hold count and mute, ratchet sliders, preview where the engine plays', async () => {
    await reset();
    await setMode('hold_steps', true);
    await h.page.click(pad(1, 3));
    let base = (await h.events()).length;
    await h.page.$eval('[data-hold-count]', (el) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, '4');
        el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await h.page.click('[data-hold-switch="MUTED"]');
    let ev = await sentSince(base);
    const holds = ev.filter((e) => e.name === 'setStepHold');
    assert.equal(holds.length, 64, 'count, then mute: the table twice');
    assert.deepEqual(holds[11].payload, { slot: 1, step: 3, count: 4, muted: 0 });
    assert.deepEqual(holds[32 + 11].payload, { slot: 1, step: 3, count: 4, muted: 1 });

    await setMode('add_ratch', true);
    assert.deepEqual(await h.page.$$eval('[data-popup]', (els) => els.map((e) => e.dataset.popup)), [], 'ADD RATCH closes the hold popup');
    await h.page.click(pad(0, 1));
    base = (await h.events()).length;
    const track = await h.page.locator('[data-ratchet-track="COUNT"]').boundingBox();
    const timing = await h.page.locator('[data-ratchet-track="TIMING"]').boundingBox();
    await h.page.mouse.click(track.x + (3 / 7) * track.width, track.y + track.height / 2); // count 4
    await h.page.mouse.click(timing.x + 0.3, timing.y + timing.height / 2); // timing 0
    ev = await sentSince(base);
    const rat = ev.filter((e) => e.name === 'setStepRatchet' && e.payload.slot === 0 && e.payload.step === 1).map((e) => e.payload);
    assert.deepEqual(rat.map((p) => [p.count, p.shape, p.decay]), [[4, 0.5, 0.09], [4, 0, 0.09]]);
    assert.equal(await h.page.textContent('[data-ratchet-value="TIMING"]'), 'ACCEL');
    const pos = await h.page.$$eval('[data-ratchet-preview] [data-hit]', (els) => els.map((e) => +e.dataset.pos));
    // Exponent 5 at timing 0: (1/3)^5, (2/3)^5, 1.
    assert.deepEqual(pos, [0, 0.0041, 0.1317, 1]);
    await h.page.click('[data-popup-close]');
    await setMode('add_ratch', false);
    assert.deepEqual(h.errors, []);
});

test('popups open beside the click and move only to stay inside the view', async () => {
    await reset();
    await setMode('add_ratch', true);
    const cases = [
        ['ratchet', 400, 200], ['ratchet', 902, 200], ['ratchet', 1100, 620], ['ratchet', 5, 3],
        ['hold', 960, 100], ['hold', 700, 500],
    ];
    for (const [kind, x, y] of cases) {
        await h.page.evaluate(() => { for (const b of document.querySelectorAll('[data-popup-close]')) b.click(); });
        await setMode(kind === 'hold' ? 'hold_steps' : 'add_ratch', true);
        await h.page.$eval(pad(0, 0), (el, p) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: p.x, clientY: p.y })), { x, y });
        await nextFrames(h.page);
        const box = await h.page.locator(`[data-popup="${kind}"]`).boundingBox();
        const size = kind === 'hold' ? [320, 168] : [360, 240];
        assert.deepEqual({ x: box.x, y: box.y }, popupPlacement(x, y, ...size), `${kind} at ${x},${y}`);
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 640);
    }
    await setMode('hold_steps', false);
    await setMode('add_ratch', false);
    assert.deepEqual(h.errors, []);
});

test('ERASER TAP follows the playhead events', async () => {
    const rests = new Array(32).fill(0);
    rests[10] = 1; // cluster 1 step 2 rested
    const cases = [
        { name: 'no playhead yet: a tap changes nothing', reload: true, heads: [], during: [], want: [10] },
        { name: 'no playhead at the press: a step reached while held is marked', heads: [], during: [{ cluster: 0, step: 1 }], want: [1, 10] },
        { name: 'a tap toggles the current step once', heads: [{ cluster: 1, step: 5 }], during: [], want: [10, 13] },
        { name: 'a tap on a rested step lifts it', heads: [{ cluster: 1, step: 2 }], during: [], want: [] },
        {
            name: 'holding carves every step crossed, once per visit; -1 is ignored',
            heads: [{ cluster: 0, step: 7 }],
            during: [{ cluster: 1, step: 0 }, { cluster: 1, step: 0 }, { cluster: -1, step: -1 }, { cluster: 1, step: 2 }, { cluster: 2, step: 4 }],
            after: [{ cluster: 3, step: 0 }],
            want: [7, 8, 10, 20],
        },
        // Places outside the clusters or steps are no place: ignored by every gesture.
        { name: 'a tap on a playhead outside the clusters changes nothing', heads: [{ cluster: 9, step: 3 }], during: [], want: [10] },
        { name: 'a tap on a playhead past the last step changes nothing', heads: [{ cluster: 1, step: 8 }], during: [], want: [10] },
        { name: 'a tap on a playhead that is not a number changes nothing', heads: [{ cluster: 'x', step: {} }], during: [], want: [10] },
        { name: 'a tap after the playhead left the clusters changes nothing', heads: [{ cluster: 1, step: 5 }, { cluster: 4, step: 0 }], during: [], want: [10] },
        {
            name: 'holding while the playhead leaves the clusters and steps carves only real steps',
            heads: [{ cluster: 9, step: 3 }],
            during: [{ cluster: 4, step: 0 }, { cluster: 0, step: 3 }, { cluster: 2, step: 8 }, { cluster: 1.5, step: 1 },
                { cluster: 3, step: -4 }, { cluster: 2, step: 6, partnerCluster: 7, partnerStep: 6 }, { cluster: null, step: null }],
            after: [{ cluster: 3, step: 1 }],
            want: [3, 10, 22],
        },
    ];
    for (const c of cases) {
        // A reload clears the playhead; each case starts from its own reports.
        await reset({ restSteps: rests });
        if (c.reload) {
            await h.page.reload();
            await h.waitForEvent('requestFullState', { since: 0 });
            await h.fire('fullState', engineDocument({ restSteps: rests }));
            await waitReady(h.page);
        }
        for (const p of c.heads) await h.fire('playhead', p);
        const base = (await h.events()).length;
        const btn = await centreOf('[data-info-id="erase"]');
        await h.page.mouse.move(btn.x, btn.y);
        await h.page.mouse.down();
        for (const p of c.during) { await h.fire('playhead', p); await nextFrames(h.page); }
        await h.page.mouse.up();
        for (const p of c.after || []) { await h.fire('playhead', p); await nextFrames(h.page); }
        const ev = await sentSince(base);
        const cells = ev.length ? cellsOf(ev, 'setRest') : rests;
        assert.deepEqual(cells.map((v, i) => (v ? i : -1)).filter((i) => i >= 0), c.want, c.name);
        assert.deepEqual(h.errors, [], c.name);
        assert.equal(await h.page.locator('[data-quill-scan]').count(), 1, `${c.name}: the view is still there`);
    }
});

test('range handles drag to setSlotRange', async () => {
    const cases = [
        { name: 'end to step 3', cluster: 0, which: 'end', to: 3, want: [0, 3] },
        { name: 'start past the end wraps', cluster: 1, which: 'start', to: 5, from: { s: [0, 0, 0, 0], e: [7, 2, 7, 7] }, want: [5, 2] },
        { name: 'start onto the end: one step', cluster: 2, which: 'start', to: 6, from: { s: [0, 0, 0, 0], e: [7, 7, 6, 7] }, want: [6, 6] },
    ];
    for (const c of cases) {
        await reset(c.from ? { slotStart: c.from.s, slotEnd: c.from.e } : {});
        const base = (await h.events()).length;
        const handle = await centreOf(`svg[data-cluster="${c.cluster}"] [data-range-handle="${c.which}"] circle`);
        const box = await h.page.locator(`[data-octagon-cluster="${c.cluster}"] [data-octagon-box]`).boundingBox();
        const cx = box.x + box.width / 2;
        const cy = box.y + box.height / 2;
        const a = (c.to * Math.PI) / 4;
        await h.page.mouse.move(handle.x, handle.y);
        await h.page.mouse.down();
        await h.page.mouse.move(cx + 70 * Math.sin(a), cy - 70 * Math.cos(a), { steps: 4 });
        assert.equal(await h.page.locator(`svg[data-cluster="${c.cluster}"] [data-range-label]`).count(), 1, 'the label shows while dragging');
        await h.page.mouse.up();
        const ranges = (await sentSince(base)).filter((e) => e.name === 'setSlotRange').slice(-4).map((e) => e.payload);
        assert.deepEqual(ranges[c.cluster], { slot: c.cluster, start: c.want[0], end: c.want[1] }, c.name);
    }
    assert.deepEqual(h.errors, []);
});

test('pair badges cycle the operations; a linked playhead lights both pads of the pair', async () => {
    await reset({ linkedMode: 1, pairOps: [0, 3, 2] });
    const cases = [[0, [1, 3, 2]], [0, [2, 3, 2]], [1, [2, 0, 2]], [2, [2, 0, 3]], [2, [2, 0, 0]]];
    for (const [badge, want] of cases) {
        const base = (await h.events()).length;
        await h.page.click(`[data-pair-op="${badge}"]`);
        const ops = (await sentSince(base)).filter((e) => e.name === 'setPairOp').map((e) => [e.payload.pair, e.payload.op]);
        assert.deepEqual(ops, want.map((op, p) => [p, op]), `badge ${badge}`);
    }
    const heads = [
        [{ cluster: 2, step: 5, partnerCluster: 3, partnerStep: 5 }, { 2: ['5', '#ffb347'], 3: ['5', '#ffb347'] }],
        [{ cluster: 0, step: 1, partnerCluster: 1, partnerStep: 1 }, { 0: ['1', '#ff2bd6'], 1: ['1', '#ff2bd6'] }],
    ];
    for (const [head, want] of heads) {
        await h.fire('playhead', head);
        await nextFrames(h.page);
        const lit = await h.page.$$eval('rect[data-playhead]', (els) => Object.fromEntries(els.map((e) => [e.closest('svg').dataset.cluster, [e.dataset.playhead, e.getAttribute('stroke')]])));
        assert.deepEqual(lit, want);
        assert.equal(await h.page.locator('[data-pair-flash]').count(), 2, 'both octagons of the pair pulse');
    }
    // BOOLEANS off: no badges, plain playhead on the reported cluster only.
    await h.page.click('[data-info-id="link_pair"]');
    await h.fire('playhead', { cluster: 2, step: 6 });
    await nextFrames(h.page);
    assert.equal(await h.page.locator('[data-pair-op]').count(), 0);
    assert.deepEqual(await h.page.$$eval('rect[data-playhead]', (els) => els.map((e) => e.closest('svg').dataset.cluster + ':' + e.dataset.playhead)), ['2:6']);
    assert.deepEqual(h.errors, []);
});

test('minimal display: a shaky click only toggles, drags fix pitch and gate', async () => {
    await reset({ manualOverrides: new Array(32).fill(0).map((_, i) => (i < 8 ? 1 : 0)), slots: engineDocument().slots.map((s) => ({ ...s, density: 0 })) });
    await setMode('hide_details', true);
    const padOn = async (c, s) => (await h.page.getAttribute(pad(c, s), 'data-on')) === '1';
    assert.ok(await padOn(0, 3), 'an overridden step is on');
    const cases = [
        { name: 'shaky click on a pad', target: pad(0, 3), move: [3, -2], want: { setManualOverride: 32 }, flips: [0, 3] },
        { name: 'shaky click on a note circle', target: 'svg[data-cluster="0"] [data-note-hit="5"]', move: [-2, 3], want: { setManualOverride: 32 }, flips: [0, 5] },
        // The step plays the middle of the range (0.5: slot 10 of 21 in DORIAN); two degrees up.
        { name: 'pitch drag 24 px up', target: 'svg[data-cluster="0"] [data-note-hit="1"]', move: [1, -24], steps: 1, want: { setDetPitch: 32 } },
        { name: 'gate drag 25 px right', target: pad(0, 6), move: [25, 0], steps: 1, want: { setDetGate: 32 } },
    ];
    for (const c of cases) {
        const before = c.flips ? await padOn(...c.flips) : null;
        const base = (await h.events()).length;
        const p = await centreOf(c.target);
        await h.page.mouse.move(p.x, p.y);
        await h.page.mouse.down();
        await h.page.mouse.move(p.x + c.move[0], p.y + c.move[1], { steps: c.steps || 3 });
        await h.page.mouse.up();
        const ev = await sentSince(base);
        const counts = {};
        for (const e of ev) counts[e.name] = (counts[e.name] || 0) + 1;
        assert.deepEqual(counts, c.want, c.name);
        if (c.flips) assert.equal(await padOn(...c.flips), !before, c.name);
        if (c.want.setDetPitch) {
            const v = ev.filter((e) => e.name === 'setDetPitch')[1].payload.value;
            assert.ok(Math.abs(v - 12.5 / 21) < 1e-9, `slot 12: ${v}`);
        }
        if (c.want.setDetGate) assert.ok(Math.abs(ev.filter((e) => e.name === 'setDetGate')[6].payload.value - 0.85) < 1e-9, 'note length 65 % + 25 px');
    }
    assert.equal(await h.page.locator('[data-hint-panel]').count(), 1);
    await setMode('hide_details', false);
    assert.equal(await h.page.locator('[data-hint-panel]').count(), 0);
    assert.deepEqual(h.errors, []);
});

test('cluster panels: mode tag, linked speed, chord cells by drag and wheel', async () => {
    await reset({ linkedMode: 1 });
    const act = async (fn) => {
        const base = (await h.events()).length;
        await fn();
        return sentSince(base, { keepSlotEvents: true });
    };
    let ev = await act(() => h.page.click('[data-octagon-cluster="1"] [data-info-id="mode_tag"] button'));
    assert.deepEqual(ev.filter((e) => e.name === 'setSlotMode').map((e) => e.payload.mode), ['EUCLID', 'EUCLID', 'TURING', 'NIBBLER'], 'GRIDS -> EUCLID');
    assert.deepEqual(await h.page.$eval('[data-octagon-cluster="1"] [data-mode-tag]', (el) => [el.textContent, getComputedStyle(el).animationName]),
        ['EUCLID', 'quillModeBump'], 'the tag shows the new mode and bumps');

    const speed = await h.page.locator('[data-octagon-cluster="2"] [data-speed-slider]').boundingBox();
    ev = await act(() => h.page.mouse.click(speed.x + 2, speed.y + speed.height / 2));
    assert.deepEqual(ev.filter((e) => e.name === 'setSlotSpeed').map((e) => e.payload.idx), [2, 3, 0, 0], 'the partner follows');

    const cell = (k) => `[data-octagon-cluster="0"] [data-chord-cell="${k}"]`;
    const chord0 = (list) => list.filter((e) => e.name === 'setSlotChord' && e.payload.slot === 0).map((e) => [e.payload.deg, e.payload.inv]);
    const drag = async (k, dy) => {
        const p = await centreOf(cell(k));
        await h.page.mouse.move(p.x, p.y);
        await h.page.mouse.down();
        await h.page.mouse.move(p.x, p.y + dy, { steps: 6 });
        await h.page.mouse.up();
    };
    const wheel = async (k, dx, dy) => {
        const p = await centreOf(cell(k));
        await h.page.mouse.move(p.x, p.y);
        await h.page.mouse.wheel(dx, dy);
    };
    const cases = [
        ['INV 30 px up: two entries', () => drag('inv', -30), [['IV', '+3']]],
        ['INV 13 px down: one back', () => drag('inv', 13), [['IV', '+2']]],
        ['DEG wheel down: one back', () => wheel('deg', 0, 100), [['iii', '+2']]],
        ['DEG wheel up: one forwards', () => wheel('deg', 0, -100), [['IV', '+2']]],
        ['a horizontal wheel changes nothing', () => wheel('deg', 120, 0), []],
    ];
    // A drag sends each entry it passes; the last one counts.
    for (const [name, fn, want] of cases) {
        ev = await act(fn);
        assert.deepEqual(chord0(ev).slice(-1), want, name);
    }
    // ROOT: E -> F under key E moves the key by a semitone (IV of E is A; one up is A#).
    ev = await act(() => wheel('root', 0, -100));
    assert.deepEqual(ev.filter((e) => e.name === 'setKey').map((e) => e.payload.note), ['F']);
    assert.deepEqual(h.errors, []);
});

test('triplet dots: the masked dot\'s red ring and the playing dot\'s ring glow in their colours', async () => {
    // Every step masked, linked mode playing with triplets: the parallel playheads reach the dots.
    await reset({ maskPulses: 8, maskLength: 8, maskRotate: 0, linkedMode: 1 });
    await setMode('add_triplet', true);
    await h.fire('transport', { bpm: 240, playing: true });
    try {
        const glowOf = (kind) => h.page.waitForFunction((k) => {
            const ring = document.querySelector(`[data-triplet-ring="${k}"]`);
            return ring && { filter: getComputedStyle(ring).filter, stroke: getComputedStyle(ring).stroke };
        }, kind, { timeout: 20000 }).then((v) => v.jsonValue());
        const cases = [
            // ring, colour of its stroke and of its glow
            ['masked', 'rgb(255, 42, 42)'],
            ['playing', null], // the playhead colour of its cluster
        ];
        for (const [kind, colour] of cases) {
            const seen = await glowOf(kind);
            const want = colour || seen.stroke;
            assert.match(seen.filter, new RegExp(`^drop-shadow\\(${want.replace(/[()]/g, '\\$&')}[^)]*\\) drop-shadow\\(`), `${kind}: ${seen.filter}`);
        }
    } finally {
        await h.fire('transport', { playing: false });
        await setMode('add_triplet', false);
    }
    assert.deepEqual(h.errors, []);
});
