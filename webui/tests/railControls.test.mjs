import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  trackFraction, sliderIndex, listIndex, stepWrapped, stepStopped, seqLengthAt, noteLengthAt, rangeValueAt,
  seqOffsetLabel, midiOutLabel, progDisplay, harmonyRowPlacement, maskLitAt, topButtonRight, cameraColRight,
} from '../src/logic/railControls.js';
import { euclidMask } from '../src/logic/notes.js';
import { NOTES_CHROMATIC, PROG_LIST, progressionTokens, MIDI_OUT_OPTIONS } from '../src/logic/tables.js';

test('KEY and PROGRESSION wrap at both ends; an unknown name steps from index 0', () => {
  const cases = [
    [NOTES_CHROMATIC, 'B', 1, 'C'],
    [NOTES_CHROMATIC, 'C', -1, 'B'],
    [NOTES_CHROMATIC, 'E', 1, 'F'],
    [NOTES_CHROMATIC, 'Cb', 1, 'C#'],   // not in the list: counts as "C"
    [NOTES_CHROMATIC, '', -1, 'B'],     // never an empty name
    [PROG_LIST, PROG_LIST[PROG_LIST.length - 1], 1, PROG_LIST[0]],
    [PROG_LIST, PROG_LIST[0], -1, PROG_LIST[PROG_LIST.length - 1]],
    [PROG_LIST, 'no such label', 1, PROG_LIST[1]],
  ];
  for (const [list, from, dir, want] of cases) assert.equal(stepWrapped(list, from, dir), want, `${from} ${dir}`);
  assert.equal(listIndex(NOTES_CHROMATIC, 'H'), 0);
});

test('stopping rows stay at their ends', () => {
  const cases = [[6, 1, 7, 6], [0, -1, 7, 0], [3, 1, 7, 4], [32, 1, 33, 32], [0, -1, 33, 0], [17, 1, 18, 17], [7, 1, 8, 7]];
  for (const [i, dir, n, want] of cases) assert.equal(stepStopped(i, dir, n), want, `${i}+${dir} of ${n}`);
});

test('track positions: fraction, step index and the bars of the bottom-left block', () => {
  assert.equal(trackFraction(50, 100, 200), 0);
  assert.equal(trackFraction(400, 100, 200), 1);
  assert.equal(trackFraction(150, 100, 200), 0.25);
  assert.equal(trackFraction(150, 100, 0), 0, 'a track without width');
  const idx = [[0, 12, 0], [1, 12, 11], [0.5, 12, 6], [0.04, 47, 2], [0.5, 1, 0]];
  for (const [t, n, want] of idx) assert.equal(sliderIndex(t, n), want, `${t} of ${n}`);
  const len = [[-3, 1], [0, 1], [0.5, 17], [1, 32], [7, 32]];
  for (const [t, want] of len) assert.equal(seqLengthAt(t), want, `seq length at ${t}`);
  const note = [[-1, 0], [0.504, 50], [2, 100]];
  for (const [t, want] of note) assert.equal(noteLengthAt(t), want, `note length at ${t}`);
  assert.equal(rangeValueAt(0, 16, 1), 1, 'LENGTH stays at 1 at the left end');
  assert.equal(rangeValueAt(1, 7), 7);
  assert.equal(rangeValueAt(0.5, 0), 0, 'a row whose max is 0');
});

test('row texts', () => {
  assert.deepEqual([-16, 0, 5].map(seqOffsetLabel), ['-16', '0', '+5']);
  assert.deepEqual(MIDI_OUT_OPTIONS.map(midiOutLabel).filter((_, i) => [0, 1, 16, 17].includes(i)), ['AUTO', 'CH 1', 'CH 16', 'OFF']);
});

test('progression display', () => {
  const t = (label) => progressionTokens(label);
  assert.equal(progDisplay([null, null, '', '\u2014'], 'QUARTAL'), 'QUARTAL', 'no chord slot filled');
  assert.equal(progDisplay(t('I-V-vi-IV'), PROG_LIST[0]), 'I-V-vi-IV', 'slots equal to another preset');
  assert.equal(progDisplay(t(PROG_LIST[0]), PROG_LIST[0]), PROG_LIST[0]);
  assert.equal(progDisplay(['I', 'IV', null, 'V/3'], PROG_LIST[0]), 'I-IV-\u00b7-V/3');
});

test('harmony-row placement', () => {
  const host = { top: 10, width: 640 };   // half scale
  assert.deepEqual(harmonyRowPlacement({ top: 60, bottom: 110, height: 50 }, host), { harmonyTop: 110, snapCamTop: 208 });
  assert.equal(harmonyRowPlacement(null, host), null, 'collapsed: no block');
  assert.equal(harmonyRowPlacement({ top: 0, bottom: 2, height: 2 }, host), null, 'not laid out yet');
  assert.equal(harmonyRowPlacement({ top: 0, bottom: 20, height: 20 }, { top: 0, width: 0 }), null);
  assert.deepEqual([false, true].map(topButtonRight), [330, 69]);
  assert.deepEqual([false, true].map(cameraColRight), [318, 57]);
});

test('mask dots: dot j shows (j - r) mod n, also for j < r', () => {
  const bits = (a) => a.map((v) => (v ? 1 : 0)).join('');
  const cases = [
    // pulses, length, rotate, dots
    [3, 8, 0, '10100100'],   // pulses at floor(i * 8 / 3): 0, 2, 5
    [3, 8, 2, '00101001'],
    [3, 8, 10, '00101001'],  // rotation modulo the length
    [3, 8, -1, '01001001'],
    [9, 4, 0, '1111'],        // pulses clamped to the length
    [0, 0, 3, '0'],           // at least one dot
    [1, 5, 4, '00001'],
  ];
  for (const [p, l, r, want] of cases) assert.equal(bits(euclidMask(p, l, r)), want, `${p}/${l}/${r}`);
  // Lit rows of a 16-row roll repeat the pattern, every row reachable.
  const dots = euclidMask(6, 8, 5);
  assert.equal(Array.from({ length: 16 }, (_, j) => (maskLitAt(dots, j) ? 1 : 0)).join(''), bits(dots) + bits(dots));
  assert.equal(maskLitAt(dots, -1), dots[7]);
});
