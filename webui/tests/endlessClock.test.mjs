// Where the page's endless animations start: on the comets' beat, or half a beat later.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { alignedStartTime, BEAT_MS } from '../src/logic/endlessClock.js';

const phase = (t) => ((t % BEAT_MS) + BEAT_MS) % BEAT_MS;
const close = (a, b) => Math.abs(a - b) < 1e-6 || Math.abs(Math.abs(a - b) - BEAT_MS) < 1e-6;

// startTime and delay (ms), on the offbeat or not
const CASES = [
    [0, 0, false], [0, 0, true],
    [1234.5, 0, false], [1234.5, 0, true],
    [BEAT_MS * 7 + 1, 0, false],               // just after a beat: moves back, not a beat on
    [BEAT_MS * 7 - 1, 0, false],               // just before one: moves on
    [500, -2100, false], [500, -2100, true],   // a negative delay starts part-way through
    [500, 350, true],                          // a positive one starts later
    [-40, 0, false],                           // a page clock that began before the animation did
];

test('an endless animation steps on the beat or the offbeat, moved by at most half a beat', () => {
    for (const [startTime, delay, offbeat] of CASES) {
        const at = alignedStartTime(startTime, delay, offbeat);
        const label = `${startTime} ${delay} ${offbeat}`;
        assert.ok(close(phase(at + delay), offbeat ? BEAT_MS / 2 : 0), label);
        assert.ok(Math.abs(at - startTime) <= BEAT_MS / 2 + 1e-9, label);
    }
});

test('a start already on its grid stays where it is', () => {
    for (const [startTime, delay, offbeat] of [[BEAT_MS * 3, 0, false], [BEAT_MS * 3.5, 0, true], [BEAT_MS * 5 - 20, 20, false]])
        assert.ok(Math.abs(alignedStartTime(startTime, delay, offbeat) - startTime) < 1e-9);
});
