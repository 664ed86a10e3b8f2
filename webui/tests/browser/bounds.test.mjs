// Every control draws inside its box whatever value the state holds: values at and beyond both
// ends of each range, and names of any length, as a damaged setting can carry them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';

// Parts of each box (found in the page by selector) that reach outside it, with their sizes. A
// knob stands up to 3 px over its track's ends by design, so that much is allowed.
function outside(page, selectors) {
    return page.evaluate((sels) => {
        const out = [];
        for (const sel of sels) {
            const boxes = [...document.querySelectorAll(sel)];
            if (!boxes.length) out.push(`${sel}: missing`);
            for (const box of boxes) {
                const b = box.getBoundingClientRect();
                for (const el of box.querySelectorAll('*')) {
                    const r = el.getBoundingClientRect();
                    if (r.width === 0 && r.height === 0) continue;
                    if (r.left < b.left - 3 || r.right > b.right + 3 || r.top < b.top - 3 || r.bottom > b.bottom + 3)
                        out.push(`${sel} > ${el.tagName}: ${Math.round(r.left - b.left)}..${Math.round(r.right - b.right)} x ${Math.round(r.top - b.top)}..${Math.round(r.bottom - b.bottom)}`);
                    // A text that does not fit is cut to its box.
                    const cs = getComputedStyle(el);
                    if (el.children.length === 0 && el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0
                        && !(cs.overflow === 'hidden' && cs.textOverflow === 'ellipsis'))
                        out.push(`${sel} > ${el.tagName} text spills: ${el.textContent.slice(0, 20)}`);
                }
            }
        }
        return out;
    }, selectors);
}

const slots = (over) => engineDocument().slots.map((s) => ({ ...s, ...over }));
const LONG = 'LYDIAN DOMINANT '.repeat(200);
// Values at and beyond both ends of every range the page draws.
const documents = [
    ['below every range', {
        globalNoteLen: -50, seqLength: -3, pitchSqzHi: -2, pitchSqzLo: -9, midiOutMode: -4, divMult: -9, seqOffset: -99,
        maskPulses: -5, maskLength: -2, maskRotate: -7, slots: slots({ density: -5, spread: -1, bias: -9, loop: -2, speedIdx: -3 }),
        snapVelPulses: [-3], snapVelLength: [-1], snapVelRotate: [-6], snapVelAmount: [-1], snapRepeats: [-2, 0, 0, 0], snapOffset: [-4, 0, 0, 0],
    }],
    ['at the lower ends', {
        globalNoteLen: 0, seqLength: 1, pitchSqzHi: 0, pitchSqzLo: 0, midiOutMode: 0, divMult: 0, seqOffset: -16,
        maskPulses: 0, maskLength: 1, maskRotate: 0, slots: slots({ density: 0, spread: 0, bias: -1, loop: 0, speedIdx: 0 }),
        snapVelPulses: [0], snapVelLength: [1], snapVelRotate: [0], snapVelAmount: [0], snapRepeats: [1, 1, 1, 1], snapOffset: [0, 0, 0, 0],
    }],
    ['at the upper ends', {
        globalNoteLen: 100, seqLength: 32, pitchSqzHi: 1, pitchSqzLo: 1, midiOutMode: 17, divMult: 6, seqOffset: 16,
        maskPulses: 16, maskLength: 16, maskRotate: 15, slots: slots({ density: 1, spread: 1, bias: 1, loop: 1, speedIdx: 6 }),
        snapVelPulses: [16], snapVelLength: [16], snapVelRotate: [15], snapVelAmount: [1], snapRepeats: [16, 16, 16, 16], snapOffset: [16, 16, 16, 16],
    }],
    ['above every range, with long names', {
        globalNoteLen: 500, seqLength: 99, pitchSqzHi: 5, pitchSqzLo: 1e9, midiOutMode: 99, divMult: 40, seqOffset: 99,
        maskPulses: 40, maskLength: 40, maskRotate: 40, scale: LONG, key: LONG,
        slots: slots({ density: 5, spread: 40, bias: 9, loop: 3, speedIdx: 99, deg: 'vii'.repeat(3000), inv: '+1'.repeat(500) }),
        snapVelPulses: [40], snapVelLength: [40], snapVelRotate: [40], snapVelAmount: [9], snapRepeats: [99, 0, 0, 0], snapOffset: [99, 0, 0, 0],
    }],
    // The step mask shortened below its pulses and rotation keeps them, drawn within the new length.
    ['length below pulses and rotation', { maskPulses: 5, maskLength: 3, maskRotate: 6, snapVelPulses: [6], snapVelLength: [2], snapVelRotate: [5] }],
];

// The rail's rows hold each control's label, track, knob and value (the MIDI OUT row's channel
// tag sits on its top edge by design, so that row is checked by its track).
const mainControls = [
    '[data-info-id="seq_len"]', '[data-info-id="note_length"]', '[data-readout]', '[data-chord-cell]',
    '[data-global-rail] [data-info-id]:not([data-info-id="midi_ch"])', '[data-info-id="midi_ch"] [data-track] > [data-value]',
];

test('the main view\'s controls draw inside their boxes at and beyond both ends of their ranges', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        for (const [name, over] of documents) {
            await h.fire('fullState', engineDocument(over));
            await waitReady(page);
            await nextFrames(page);
            assert.deepEqual(await outside(page, mainControls), [], `${name}: rail, bars, readouts and chords`);

            await page.click('[data-info-id="step_mask"]');
            await page.waitForSelector('[data-popup="step-mask"]');
            assert.deepEqual(await outside(page, ['[data-mask-row]', '[data-popup="step-mask"] > div:last-child']), [], `${name}: step mask`);
            const dots = await page.locator('[data-mask-dots] > span').count();
            assert.ok(dots >= 1 && dots <= 16, `${name}: ${dots} mask dots`);
            if (name.startsWith('length below')) await screenshot(page, 'step-mask-length-below-pulses');
            await page.click('[data-popup="step-mask"] [data-close]');

            await page.click('[data-info-id="sqz_notes"]');
            await page.waitForSelector('[data-popup="pitch-squeeze"]');
            assert.deepEqual(await outside(page, ['[data-compactor]', '[data-popup="pitch-squeeze"] > div:last-child']), [], `${name}: pitch squeeze`);
            await page.click('[data-popup="pitch-squeeze"] [data-close]');
            if (name.startsWith('above')) await screenshot(page, 'controls-beyond-their-ranges');
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the snapshot view\'s sliders and knob draw inside their boxes at and beyond both ends', async () => {
    const h = await openPage({ view: 'snapshot' });
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        for (const [name, over] of documents) {
            await h.fire('fullState', engineDocument(over));
            await waitReady(page);
            await nextFrames(page);
            assert.deepEqual(await outside(page, ['[data-snap-mini]', '[data-vel-knob]']), [], name);
            if (name.startsWith('length below')) await screenshot(page, 'snapshot-velocity-length-below-pulses');
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});
