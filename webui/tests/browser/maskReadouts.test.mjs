// The two Euclidean masks of the page, the step-mask popup and the snapshot view's velocity mask,
// with LENGTH moved below (or above) the pulses and rotation they hold: every readout and knob
// shows what the dots light and the engine keeps, before and after the state document that
// follows the change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';

const MAIN = 'main';
const SNAP = 'snapshot';
const cases = [
    // pulses, rotate, length from a document; readouts then; new LENGTH; readouts, dots and the
    // setter's stored values after; views
    [1, 6, 8, '1/8/6', 4, '1/4/2', '0010', [MAIN, SNAP]],
    [1, 5, 8, '1/8/5', 4, '1/4/1', '0100', [MAIN, SNAP]],
    [5, 6, 8, '5/8/6', 3, '3/3/0', '111', [MAIN, SNAP]],
    [3, 5, 8, '3/8/5', 1, '1/1/0', '1', [MAIN, SNAP]],
    [5, 6, 4, '4/4/2', 16, '5/16/6', '0010001001001001', [MAIN, SNAP]],
    [1, 12, 8, '1/8/4', 4, '1/4/0', '1000', [MAIN, SNAP]],
    // Only the step mask takes a negative rotation from a document; the velocity rotation is read 0..15.
    [2, -1, 8, '2/8/7', 5, '2/5/4', '01001', [MAIN]],
    [5, -3, 8, '5/8/5', 16, '5/16/13', '1001001001000100', [MAIN]],
];

// Where each view keeps its mask: the rows, the document keys, the event and the rotation's range.
const views = {
    [MAIN]: {
        rows: ['PULSES', 'LENGTH', 'ROTATE'],
        row: (label) => `[data-mask-row="${label}"]`,
        doc: (p, l, r) => ({ maskPulses: p, maskLength: l, maskRotate: r }),
        sent: (p, l, r) => [['setStepMask', { pulses: p, length: l, rotate: r }]],
        names: ['setStepMask'],
        rotateMax: (l) => l - 1,
        lit: (page) => page.$$eval('[data-mask-dots] [data-lit]', (els) => els.map((e) => e.getAttribute('data-lit')).join('')),
    },
    [SNAP]: {
        rows: ['PULSE', 'LENGTH', 'ROTATION'],
        row: (label) => `[data-snap-mini="${label}"]`,
        doc: (p, l, r) => ({ snapVelPulses: [p, p, p, p], snapVelLength: [l, l, l, l], snapVelRotate: [r, r, r, r] }),
        sent: (p, l, r) => [0, 1, 2, 3].map((idx) => ['setSnapVelMask', { idx, pulses: p, length: l, rotate: r }]),
        names: ['setSnapVelMask'],
        rotateMax: (l) => Math.max(1, l - 1),
        // Every roll row holds a note (OFFSET 8 puts cell i on row i), so the lit rows are the notes'.
        lit: (page) => page.$$eval('[data-note]', (els) => els.sort((a, b) => a.dataset.row - b.dataset.row).map((e) => e.dataset.lit).join('')),
    },
};

const allOn = Array.from({ length: 16 }, (_, i) => ({ on: true, pitch: i % 13, length: 1 }));
const snapBase = {
    snapHas: [1, 0, 0, 0], snapActive: [1, 0, 0, 0], snapOffset: [8, 0, 0, 0],
    uiBlob: JSON.stringify({ v: 1, slots: [allOn, null, null, null] }),
};

async function readouts(page, v) {
    return page.evaluate(([sels]) => sels.map((s) => {
        const row = document.querySelector(s);
        return { value: row.querySelector('[data-value]').textContent, knob: parseFloat(row.querySelector('[data-knob]').style.left) };
    }), [v.rows.map(v.row)]);
}

// Readouts, knobs and dots (or the roll's lit rows, which repeat the dots) for "p/l/r".
async function assertShows(page, v, shown, dots, what) {
    const [p, l, r] = shown.split('/').map(Number);
    const got = await readouts(page, v);
    assert.equal(got.map((g) => g.value).join('/'), shown, `${what}: readouts`);
    const knobs = [l > 0 ? p / l : 0, l / 16, v.rotateMax(l) > 0 ? r / v.rotateMax(l) : 0].map((f) => f * 100);
    got.forEach((g, i) => assert.ok(Math.abs(g.knob - knobs[i]) < 0.01, `${what}: ${v.rows[i]} knob at ${g.knob}%, not ${knobs[i]}%`));
    if (dots === null) return;
    const want = v === views[SNAP] ? Array.from({ length: 16 }, (_, j) => dots[j % dots.length]).join('') : dots;
    assert.equal(await v.lit(page), want, `${what}: ${v === views[SNAP] ? 'lit rows' : 'dots'}`);
}

async function lowerLength(page, v, length) {
    const b = await page.locator(`${v.row('LENGTH')} [data-track]`).boundingBox();
    await page.mouse.click(Math.min(b.x + b.width * (length / 16), b.x + b.width - 1), b.y + b.height / 2);
}

async function runTable(view, open) {
    const v = views[view];
    const h = await openPage(view === SNAP ? { view: SNAP, viewport: { width: 360, height: 720 } } : {});
    try {
        const { page } = h;
        const settle = () => nextFrames(page);
        const fire = async (over) => {
            await h.fire('fullState', engineDocument({ ...(view === SNAP ? snapBase : {}), ...over }));
            await settle();
        };
        await h.waitForEvent('requestFullState');
        await fire({});
        await waitReady(page);
        await open(page);
        let shot = true;
        for (const [p, r, l, before, newLength, after, dots, where] of cases) {
            if (!where.includes(view)) continue;
            const what = `${view} ${p}/${l}/${r} to LENGTH ${newLength}`;
            await fire(v.doc(p, l, r));
            await assertShows(page, v, before, null, `${what}, before`);
            const from = (await h.events()).length;
            await lowerLength(page, v, newLength);
            await h.waitForEvent(v.names[0], { since: from });
            await settle();
            assert.deepEqual((await h.events()).slice(from).filter((e) => v.names.includes(e.name)).map((e) => [e.name, e.payload]),
                v.sent(p, newLength, r), `${what}: the page sends the values it holds`);
            await assertShows(page, v, after, dots, what);
            if (shot) {
                await screenshot(page, view === SNAP ? 'snapshot-velocity-length-lowered' : 'step-mask-length-lowered');
                shot = false;
            }
            // The engine's next state document holds the stored values: nothing moves, nothing goes out.
            const [sp, sl, sr] = after.split('/').map(Number);
            const sync = (await h.events()).length;
            await fire(v.doc(sp, sl, sr));
            await assertShows(page, v, after, dots, `${what}, after the state document`);
            assert.deepEqual((await h.events()).slice(sync).filter((e) => v.names.includes(e.name)), [], `${what}: no echo`);
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
}

test('step-mask popup: readouts, knobs and dots show what plays when LENGTH moves', () => runTable(MAIN, async (page) => {
    await page.click('[data-info-id="step_mask"]');
    await page.waitForSelector('[data-popup="step-mask"]');
}));

test('snapshot view, EUCLIDEAN.VELOCITY: readouts, knobs and lit rows show what plays when LENGTH moves', () => runTable(SNAP, async (page) => {
    await page.waitForSelector('[data-snap-mini="LENGTH"]');
}));
