// The snapshot window's page: storing, the piano roll's row mapping and edits, slot drags,
// the host transport, bounded preview text, scaling to the window, and its timing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { computeSteps } from '../../src/logic/algo.js';

let h;
const none = [0, 0, 0, 0];
before(async () => {
    h = await openPage({ view: 'snapshot', viewport: { width: 360, height: 720 } });
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument({ snapHas: none, snapActive: [1, 0, 0, 0] }));
    await waitReady(h.page);
});
after(async () => { if (h) await h.close(); });

const settle = () => nextFrames(h.page);
const mark = async () => (await h.events()).length;
const sentSince = async (from, names) => (await h.events()).slice(from)
    .filter((e) => !names || names.includes(e.name)).map((e) => [e.name, e.payload]);
const notes = () => h.page.$$eval('[data-note]', (els) => els.map((e) => ({
    i: +e.getAttribute('data-note'), row: +e.getAttribute('data-row'), col: +e.getAttribute('data-col'),
})));
const slotState = () => h.page.$$eval('[data-slot]', (els) => els.map((e) => e.getAttribute('data-filled') + e.getAttribute('data-active')).join(' '));
async function clickRoll(row, col, button = 'left') {
    const b = await h.page.locator('[data-roll]').boundingBox();
    await h.page.mouse.click(b.x + (col + 0.5) * b.width / 13, b.y + (15 - row + 0.5) * b.height / 16, { button });
    await settle();
}

test('a store before any "pattern" takes the displayed gates with fixed pitches', async () => {
    const doc = engineDocument({ snapHas: none });
    const from = await mark();
    await h.page.click('[data-slot="0"]');
    await settle();
    assert.deepEqual(await sentSince(from, ['snapStore']), [['snapStore', { idx: 0 }]]);
    assert.equal(await slotState(), '11 00 00 00');
    assert.equal(await h.page.textContent('[data-slot="0"] [data-word]'), 'STORED', 'stored slots start in STORE mode');
    const gates = doc.slots.slice(0, 2).flatMap((s, c) => computeSteps(s.mode, s, c, { tick: 0 }).bits);
    const shown = await notes();
    assert.deepEqual(shown.map((n) => n.i), gates.flatMap((g, i) => (g ? [i] : [])));
    for (const n of shown) assert.equal(n.col, (3 * Math.floor(n.i / 8) + 2 * (n.i % 8)) % 12, `pitch of cell ${n.i}`);
});

const preview = Array.from({ length: 16 }, (_, i) => ({ on: [0, 5, 9, 15].includes(i), pitch: { 0: 1, 5: 6, 9: 10, 15: 12 }[i] ?? 0, length: 1 }));
const withSlot1 = (over = {}) => engineDocument({
    snapHas: [1, 1, 0, 0], snapActive: [0, 1, 0, 0], uiBlob: JSON.stringify({ v: 1, slots: [null, preview, null, null] }), ...over,
});

test('roll rows follow OFFSET, and clicks map back to the same cell', async () => {
    const rows = [
        // offset, row of cells 0, 5, 9, 15
        [8, [0, 5, 9, 15]],
        [0, [8, 13, 1, 7]],
        [16, [8, 13, 1, 7]],
        [12, [4, 9, 13, 3]],
    ];
    for (const [o, want] of rows) {
        await h.fire('fullState', withSlot1({ snapOffset: [0, o, 0, 0] }));
        await settle();
        const shown = await notes();
        assert.deepEqual(shown.map((n) => n.i), [0, 5, 9, 15], `offset ${o}`);
        assert.deepEqual(shown.map((n) => n.row), want, `offset ${o}`);
        assert.deepEqual(shown.map((n) => n.col), [1, 6, 10, 12]);
    }
    const clicks = [
        // offset, row, column, button, cluster, step, sends "on"
        [0, 4, 3, 'left', 1, 4, true],      // cell 12
        [12, 0, 7, 'left', 1, 4, true],     // cell 12 again, a new pitch; never slot -1
        [8, 3, 2, 'right', 0, 3, false],    // right-click on an empty position rests it
        [0, 13, 0, 'right', 0, 5, false],   // right-click on a note: cell 5 off
    ];
    for (const [o, row, col, button, c, s, on] of clicks) {
        await h.fire('fullState', withSlot1({ snapOffset: [0, o, 0, 0] }));
        await settle();
        const from = await mark();
        await clickRoll(row, col, button);
        const want = on
            ? [['setRest', { slot: c, step: s, value: 0 }], ['setDetPitch', { slot: c, step: s, value: (col + 0.5) / 13 }],
                ['setDetGate', { slot: c, step: s, value: 0.25 }], ['snapStore', { idx: 1 }]]
            : [['setRest', { slot: c, step: s, value: 1 }], ['setDetPitch', { slot: c, step: s, value: -1 }],
                ['setDetGate', { slot: c, step: s, value: -1 }], ['snapStore', { idx: 1 }]];
        assert.deepEqual(await sentSince(from, ['setRest', 'setDetPitch', 'setDetGate', 'snapStore']), want, `offset ${o} row ${row}`);
    }
    const shown = await notes();
    assert.deepEqual(shown.map((n) => [n.i, n.col]), [[0, 1], [9, 10], [12, 7], [15, 12]]);
    assert.deepEqual(h.errors, []);
});

test('a dragged slot swaps with its target; a dropped text changes nothing', async () => {
    await h.fire('fullState', withSlot1());
    await settle();
    let from = await mark();
    await h.page.dragAndDrop('[data-slot="1"]', '[data-slot="2"]');
    await settle();
    assert.deepEqual(await sentSince(from, ['snapSwap']), [['snapSwap', { a: 1, b: 2 }]]);
    assert.equal(await slotState(), '10 00 11 00', 'the active mark moves with its slot');
    from = await mark();
    for (const text of ['hello', '2', '-1']) {
        await h.page.evaluate(([t]) => {
            const dt = new DataTransfer();
            dt.setData('text/plain', t);
            document.querySelector(t === '2' ? '[data-slot="2"]' : '[data-slot="0"]')
                .dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, [text]);
    }
    await settle();
    // The swap's own preview text may still go out here; no slot operation may.
    assert.deepEqual(await sentSince(from, ['snapSwap', 'snapStore', 'snapRecall', 'snapClear']), []);
    assert.equal(await slotState(), '10 00 11 00');
});

test('host transport: the first report recalls nothing, a later start recalls the active slot once', async () => {
    const from = await mark();
    await h.fire('transport', { bpm: 120, playing: true });
    await settle();
    const top = () => h.page.$eval('[data-sweep]', (e) => parseFloat(e.style.top));
    const t0 = await top();
    await h.page.waitForFunction((t) => parseFloat(document.querySelector('[data-sweep]').style.top) !== t, t0);
    assert.deepEqual(await sentSince(from, ['snapRecall']), [], 'opened while the host plays');
    await h.fire('transport', { bpm: 120, playing: false });
    await h.fire('transport', { bpm: 120, playing: true });
    await settle();
    assert.deepEqual(await sentSince(from, ['snapRecall']), [['snapRecall', { idx: 2 }]]);
    // Autoplay switched on starts from the active filled slot.
    const auto = await mark();
    await h.page.click('[data-autoplay]');
    await settle();
    assert.deepEqual((await sentSince(auto, ['snapRecall', 'setSnapAutoplay'])).sort(),
        [['setSnapAutoplay', { enabled: 1 }], ['snapRecall', { idx: 2 }]]);
    await h.page.click('[data-autoplay]');
    await h.fire('transport', { bpm: 120, playing: false });
    await settle();
});

test('an oversized or malformed preview text is bounded', async () => {
    const big = Array.from({ length: 40 }, () => ({ on: true, pitch: 99, length: 9 }));
    const from = await mark();
    await h.fire('fullState', engineDocument({
        snapHas: [1, 1, 1, 1], snapActive: [0, 0, 1, 0], uiBlob: JSON.stringify({ v: 1, slots: [null, 'junk', null, big] }),
    }));
    const sent = await h.waitForEvent('setUiBlob', { since: from });
    const slots = JSON.parse(sent.payload.json).slots;
    assert.equal(slots[3].length, 32);
    for (const c of slots[3]) assert.deepEqual(c, { on: true, pitch: 12, length: 4 });
    assert.equal(slots[1].length, 32, 'not an array: a stored slot without preview');
    for (const c of slots[1]) assert.deepEqual(c, { on: false, pitch: 0, length: 1 });
    await h.page.click('[data-slot="3"]');
    await settle();
    const shown = await notes();
    assert.equal(shown.length, 16);
    assert.ok(shown.every((n) => n.col === 12));
    assert.deepEqual(h.errors, []);
});

test('copy and paste: pasting stores the current setting into the slot', async () => {
    const from = await mark();
    assert.equal(await h.page.isDisabled('[data-slot="1"] [data-corner="br"]'), true, 'nothing to paste yet');
    await h.page.click('[data-slot="2"] [data-corner="bl"]');
    await h.page.click('[data-slot="1"] [data-corner="br"]');
    await settle();
    assert.deepEqual(await sentSince(from, ['snapStore', 'snapRecall', 'snapClear']), [['snapStore', { idx: 1 }]]);
    assert.equal(await slotState(), '10 10 10 11', 'corner buttons do not reach the slot');
});

test('the panel scales to fill the window', async () => {
    const cases = [
        [360, 720, { x: 0, y: 0, width: 360, height: 720 }],
        [720, 1440, { x: 0, y: 0, width: 720, height: 1440 }],
        [900, 720, { x: 270, y: 0, width: 360, height: 720 }],
        [360, 1000, { x: 0, y: 0, width: 360, height: 720 }],
    ];
    for (const [w, hh, want] of cases) {
        await h.page.setViewportSize({ width: w, height: hh });
        await settle();
        const b = await h.page.locator('[data-snap-box]').boundingBox();
        for (const k of Object.keys(want)) assert.ok(Math.abs(b[k] - want[k]) < 0.5, `${w}x${hh} ${k}: ${b[k]}`);
    }
    await h.page.setViewportSize({ width: 360, height: 720 });
});
