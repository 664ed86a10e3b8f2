// A state document as the engine writes it, for the browser tests.
import { computeSteps } from '../../src/logic/algo.js';
import { openPage } from './harness.mjs';

export function engineDocument(over = {}) {
    const z32 = () => new Array(32).fill(0);
    return {
        v: 2,
        scale: 'DORIAN', key: 'E', divMult: 4, locked: 0, midiOutMode: 5,
        slots: [
            { density: 1, spread: 0.5, bias: 0, loop: 0.3, mode: 'EUCLID', speedIdx: 2, deg: 'IV', inv: '+1' },
            { density: 0.75, spread: 0.25, bias: 0.3, loop: 0.4, mode: 'GRIDS', speedIdx: 3, deg: 'I', inv: '\u2014' },
            { density: 0.6, spread: 0.3, bias: -0.2, loop: 0.9, mode: 'TURING', speedIdx: 4, deg: 'VI', inv: '-1' },
            { density: 0.8, spread: 0, bias: 0, loop: 0, mode: 'NIBBLER', speedIdx: 3, deg: 'V', inv: '\u2014' },
        ],
        manualOverrides: z32(), restSteps: z32(), detPitch: new Array(32).fill(-1), detGate: new Array(32).fill(-1),
        maskPulses: 0, maskLength: 8, maskRotate: 2, seqOffset: 3, globalNoteLen: 65, pitchSqzHi: 0.2, pitchSqzLo: 0.1,
        holdCount: new Array(32).fill(1), holdMuted: z32(),
        ratchetCount: new Array(32).fill(1), ratchetShape: new Array(32).fill(0.5), ratchetDecay: z32(),
        linkedMode: 0, pairOps: [0, 1, 2], seqLength: 32, slotStart: [0, 0, 0, 0], slotEnd: [7, 7, 7, 7],
        snapHas: [1, 0, 0, 0], snapActive: [1, 0, 0, 0], snapVelPulses: [6, 6, 6, 6], snapVelLength: [8, 8, 8, 8],
        snapVelRotate: [5, 5, 5, 5], snapVelAmount: [0.75, 0.75, 0.75, 0.75], snapRepeats: [4, 4, 4, 4], snapOffset: [0, 0, 0, 0],
        snapAutoplay: 0,
        snapBank: [null, null, null, null],
        ...over,
    };
}

/** The gates the page's own algorithms give the document's four clusters at a cycle count, as
    four strings of 0 and 1 (what displayedGates reads back). */
export function gatesAtCycle(doc, tick) {
    return doc.slots.map((s, i) => computeSteps(s.mode, s, i, { tick }).bits.join(''));
}

/** The displayed gates of the four clusters' pads, as four strings of 0 and 1. */
export function displayedGates(page) {
    return page.evaluate(() => [0, 1, 2, 3].map((c) => [...document.querySelectorAll(`svg[data-cluster="${c}"] rect[data-step]`)]
        .map((r) => r.getAttribute('data-on')).join('')));
}

/** Waits until the main view reports that it took the engine's state (or gave up waiting for it). */
export function waitReady(page, timeout = 20000) {
    return page.waitForSelector('[data-quill-scan][data-ready="1"]', { timeout });
}

/** A page (openPage's options) that asked for the state, got `doc` as "fullState" and is ready;
    closed again when it does not get there. */
export async function openWithState(doc, options) {
    const h = await openPage(options);
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        await h.fire('fullState', doc);
        await waitReady(h.page);
        return h;
    } catch (e) {
        await h.close();
        throw e;
    }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
