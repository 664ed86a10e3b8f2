import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  popupPlacement, ratchetHits, pitchAfterDrag, gateAfterDrag, stepFromPointer, cycleEntry, cycleSteps,
  chordEdit, padToggle, mergeRatchet, nextPairOp, speedsAfter, timingLabel, isDrag,
} from '../src/logic/stepEditing.js';
import { clusterSlots, slotAt, walkKey } from '../src/logic/parallelPlayheads.js';
import { baseStepMs } from '../src/logic/tempo.js';
import { DEG_LIST, INV_LIST, ROOT_LIST } from '../src/logic/tables.js';

const close = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} vs ${b}`);

test('popup placement moves a popup only when it would leave the view', () => {
  const cases = [
    ['beside the click', 400, 300, 360, 240, { x: 418, y: 280 }],
    ['x 902 still fits on the right', 902, 100, 360, 240, { x: 920, y: 80 }],
    ['x 903 flips to the left', 903, 100, 360, 240, { x: 525, y: 80 }],
    ['near the bottom: 8 px above the edge', 400, 600, 360, 240, { x: 418, y: 392 }],
    ['fits near the bottom: stays', 400, 420, 320, 168, { x: 418, y: 400 }],
    ['top-left corner is held at 8 px', 0, 0, 320, 168, { x: 18, y: 8 }],
    ['a hold popup right and low', 1200, 630, 320, 168, { x: 862, y: 464 }],
  ];
  for (const [name, x, y, w, h, want] of cases) assert.deepEqual(popupPlacement(x, y, w, h), want, name);
});

test('ratchet preview hits where the engine plays them', () => {
  const pos = (...a) => ratchetHits(...a).map((h) => +h.pos.toFixed(4));
  assert.deepEqual(pos(4, 0.5, 0), [0, 0.3333, 0.6667, 1], 'even spacing over the span, last hit on its end');
  assert.deepEqual(pos(3, 0, 0), [0, 0.0313, 1], 'timing 0: exponent 5, crowding at the start');
  assert.deepEqual(pos(3, 1, 0), [0, 0.8706, 1], 'timing 1: exponent 0.2, crowding at the end');
  assert.deepEqual(pos(1, 0.5, 50), [0], 'one hit');
  assert.deepEqual(pos(20, 0.5, 0).length, 8, 'count clamps to 8');
  const vel = ratchetHits(5, 0.5, 100).map((h) => h.vel);
  [1, 0.8, 0.6, 0.4, 0.2].forEach((v, j) => close(vel[j], v, `decay 100 hit ${j}`));
  close(ratchetHits(2, 0.5, 9)[1].vel, 1 - 0.072, 'default decay 9');
});

test('pitch drag: 12 px per scale degree from the start slot, centred in the new slot', () => {
  const slot5 = 5.5 / 21;
  const cases = [
    ['24 px up from slot 5', slot5, -24, 'MAJOR', 7.5 / 21],
    ['30 px up: the half rounds upwards', slot5, -30, 'MAJOR', 8.5 / 21],
    ['30 px down: the half rounds upwards', slot5, 30, 'MAJOR', 3.5 / 21],
    ['5 px: still slot 5', slot5, -5, 'MAJOR', 5.5 / 21],
    ['far up clamps to the top slot', slot5, -1000, 'MAJOR', 20.5 / 21],
    ['far down clamps to slot 0', slot5, 1000, 'MAJOR', 0.5 / 21],
    ['an unknown scale counts as MAJOR', slot5, -12, 'NOPE', 6.5 / 21],
    ['pentatonic: 15 slots', 0.5, -12, 'MAJ PENT', 8.5 / 15],
    ['pitch 1 is the top slot', 1, 0, 'MAJOR', 20.5 / 21],
  ];
  for (const [name, start, dy, scale, want] of cases) close(pitchAfterDrag(start, dy, scale), want, name);
});

test('gate drag, drag threshold and range steps from the pointer', () => {
  close(gateAfterDrag(0.5, 25), 0.7, 'right lengthens');
  close(gateAfterDrag(0.5, -1000), 0.02, 'floor');
  close(gateAfterDrag(0.5, 1000), 1, 'ceiling');
  assert.equal(isDrag(3, 2), false);
  assert.equal(isDrag(4, 0), false, 'exactly 4 px is still a click');
  assert.equal(isDrag(3, 3), true);
  const cases = [[0, -10, 0], [10, -10, 1], [10, 0, 2], [10, 10, 3], [0, 10, 4], [-10, 10, 5], [-10, 0, 6], [-10, -10, 7], [-1, -100, 0]];
  for (const [dx, dy, want] of cases) assert.equal(stepFromPointer(dx, dy), want, `${dx},${dy}`);
});

test('chord cells cycle their lists; a ROOT edit moves the key', () => {
  assert.equal(cycleEntry(DEG_LIST, '\u2014', 1), 'I', 'an empty DEG starts at I forwards');
  assert.equal(cycleEntry(DEG_LIST, '\u2014', -1), 'I', 'and backwards');
  assert.equal(cycleEntry(DEG_LIST, 'I', -1), 'VII');
  assert.equal(cycleSteps(INV_LIST, '\u2014', 2), '+2', '30 px up on INV');
  assert.equal(cycleSteps(INV_LIST, '+2', -2), '\u2014');
  assert.equal(cycleSteps(ROOT_LIST, 'B', 1), 'C');
  const slots = ['iii', 'I', 'V/5', null];
  assert.deepEqual(chordEdit(slots, 'C', 0, { root: 'F' }), { chordSlots: slots, musicKey: 'C#' }, 'E to F moves C to C#');
  assert.deepEqual(chordEdit(slots, 'C', 2, { inv: '-1' }).chordSlots, ['iii', 'I', 'V/-3', null]);
  assert.deepEqual(chordEdit(slots, 'C', 3, { deg: 'I' }).chordSlots, ['iii', 'I', 'V/5', 'I']);
  assert.deepEqual(chordEdit(slots, 'C', 3, { root: 'D' }), { chordSlots: slots, musicKey: 'C' }, 'no root to move from');
  assert.deepEqual(chordEdit(slots, 'H', 0, { root: 'F' }).musicKey, 'H', 'a key outside the list stays');
});

test('pad toggle, ratchet defaults, pair ops and linked speeds', () => {
  const z = () => Array.from({ length: 4 }, () => new Array(8).fill(0));
  const rest = z(); rest[1][2] = 1;
  const over = z(); over[1][2] = 1;
  assert.deepEqual(Object.keys(padToggle(rest, over, 1, 2)), ['restSteps'], 'a rested pad is un-rested, the override stays');
  assert.equal(padToggle(rest, over, 1, 2).restSteps[1][2], 0);
  assert.equal(padToggle(z(), over, 1, 2).manualOverrides[1][2], 0);
  assert.equal(padToggle(z(), z(), 3, 7).manualOverrides[3][7], 1);
  assert.deepEqual(mergeRatchet(undefined, {}), { count: 6, timing: 0.5, decay: 9 });
  assert.deepEqual(mergeRatchet({ count: 3, timing: 0.1, decay: 40 }, { decay: 2 }), { count: 3, timing: 0.1, decay: 2 });
  assert.deepEqual(['XOR', 'AND', 'OR', 'SUB', 'bogus'].map(nextPairOp), ['AND', 'OR', 'SUB', 'XOR', 'AND']);
  assert.deepEqual(speedsAfter([3, 3, 3, 3], 2, 5, true), [3, 3, 5, 5]);
  assert.deepEqual(speedsAfter([3, 3, 3, 3], 2, 5, false), [3, 3, 5, 3]);
  assert.deepEqual(speedsAfter([3, 3, 3, 3], 1, 0, true), [0, 0, 3, 3]);
  assert.deepEqual([0.39, 0.4, 0.6, 0.61].map(timingLabel), ['ACCEL', 'EVEN', 'EVEN', 'DECEL']);
});

test('parallel playheads: slot lists', () => {
  const base = { bpm: 120, speeds: [1, 1, 1, 1], length: 32, slotStart: [0, 0, 0, 0], slotEnd: [7, 7, 7, 7], holds: null };
  const fmt = (slots) => slots.map((s) => (s.triplet >= 0 ? 'T' + s.triplet : s.step) + ':' + +(s.ms / 125).toFixed(2)).join(' ');
  const holds = (c, s, n) => { const h = Array.from({ length: 4 }, () => Array.from({ length: 8 }, () => ({ count: 1, muted: 0 }))); h[c][s] = { count: n, muted: 0 }; return h; };
  const cases = [
    ['10 slots with triplets in the time of 8 steps', {}, true, 0, '0:0.8 1:0.8 2:0.8 T0:0.8 3:0.8 4:0.8 5:0.8 T1:0.8 6:0.8 7:0.8'],
    ['range 0..3 with triplets: 5 slots', { slotEnd: [3, 3, 3, 3] }, true, 0, '0:0.8 1:0.8 2:0.8 T0:0.8 3:0.8'],
    ['hold 3 on step 6 absorbs step 7 only', { holds: holds(0, 6, 3) }, false, 0, '0:1 1:1 2:1 3:1 4:1 5:1 6:2'],
    ['a hold absorbs a triplet slot too', { holds: holds(0, 2, 2) }, true, 0, '0:0.8 1:0.8 2:2.4 4:0.8 5:0.8 T1:0.8 6:0.8 7:0.8'],
    ['seqLength 5: five main steps', { length: 5 }, false, 2, '0:1 1:1 2:1 3:1 4:1'],
    ['seqLength 3 drops the triplet after the last step', { length: 3 }, true, 0, '0:0.8 1:0.8 2:0.8'],
    ['double speed halves the slots', { speeds: [1, 2, 1, 1] }, false, 1, '0:0.5 1:0.5 2:0.5 3:0.5 4:0.5 5:0.5 6:0.5 7:0.5'],
    ['a non-positive rate counts as 1', { speeds: [0, -1, 1, 1] }, false, 1, '0:1 1:1 2:1 3:1 4:1 5:1 6:1 7:1'],
    ['three rates: all count as 1', { speeds: [2, 2, 2] }, false, 0, '0:1 1:1 2:1 3:1 4:1 5:1 6:1 7:1'],
  ];
  for (const [name, over, triplets, c, want] of cases)
    assert.equal(fmt(clusterSlots(c, { ...base, ...over, tripletsActive: triplets })), want, name);
});

test('parallel playheads: position in the cycle and the tempo floor', () => {
  const slots = clusterSlots(0, { bpm: 120, tripletsActive: true, slotStart: [0], slotEnd: [3] });
  const at = (t) => { const s = slotAt(slots, t); return s.triplet >= 0 ? 'T' + s.triplet : s.step; };
  assert.deepEqual([0, 99, 100, 299, 300, 400, 499, 500, -1].map(at), [0, 0, 1, 2, 'T0', 3, 3, 0, 3]);
  assert.deepEqual(slotAt([], 10), { step: -1, triplet: -1 });
  for (const bpm of [0, -5, 19, NaN, Infinity, undefined, '']) {
    assert.equal(baseStepMs(bpm), 750, `tempo ${bpm} uses the floor of 20`);
    const s = clusterSlots(0, { bpm, length: 8 });
    assert.ok(s.every((x) => Number.isFinite(x.ms) && x.ms > 0), `finite slots at tempo ${bpm}`);
    assert.deepEqual([700, 800].map((t) => slotAt(s, t).step), [0, 1], "a step lasts 750 ms at the floor");
  }
  assert.equal(baseStepMs(120), 125);
  assert.notEqual(walkKey({ bpm: 120, holds: null }), walkKey({ bpm: 121, holds: null }));
});
