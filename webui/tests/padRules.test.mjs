import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rangeWindow, inRange, pitchColour, buildClusterSubseq, disabledSteps } from '../src/logic/padRules.js';

const stepsIn = (start, end) => [0, 1, 2, 3, 4, 5, 6, 7].filter((i) => inRange(i, rangeWindow(start, end)));

test('range windows: full, one step, wrapping, and bounds outside 0..7', () => {
  const cases = [
    ['full', 0, 7, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['absent bounds are the full range', undefined, undefined, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['one step', 4, 4, [4]],
    ['5..2 wraps past step 7', 5, 2, [0, 1, 2, 5, 6, 7]],
    ['7..6 is full', 7, 6, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['3..5', 3, 5, [3, 4, 5]],
    ['bounds clamp into 0..7 as the engine reads them', -3, 12, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['fractions truncate', 2.9, 3.2, [2, 3]],
  ];
  for (const [name, s, e, want] of cases) assert.deepEqual(stepsIn(s, e), want, name);
  assert.equal(rangeWindow(5, 2).length, 6);
  assert.equal(inRange(-1, rangeWindow(0, 6)), false, 'step -1 is step 7, outside 0..6');
});

test('pitch colour: orange for low values, white for high, clamped', () => {
  assert.equal(pitchColour(0), 'hsl(40, 100%, 50%)');
  assert.equal(pitchColour(1), 'hsl(40, 0%, 100%)');
  assert.equal(pitchColour(0.25), 'hsl(40, 75%, 63%)');
  assert.equal(pitchColour(undefined), pitchColour(0));
  assert.equal(pitchColour(-2), pitchColour(0));
  assert.equal(pitchColour(7), pitchColour(1));
});

test('cluster walk order with triplet slots', () => {
  const fmt = (list) => list.map((e) => (e.triplet >= 0 ? 'T' + e.triplet : String(e.step))).join(' ');
  const cases = [
    ['full, no triplets', 0, 7, false, '0 1 2 3 4 5 6 7'],
    ['full with triplets', 0, 7, true, '0 1 2 T0 3 4 5 T1 6 7'],
    ['0..3 keeps triplet 0 only', 0, 3, true, '0 1 2 T0 3'],
    ['5..2 keeps triplet 1 only', 5, 2, true, '5 T1 6 7 0 1 2'],
    ['4..1 walks 5 then 6, so it keeps triplet 1', 4, 1, true, '4 5 T1 6 7 0 1'],
    ['6..3 walks 2 then 3, so it keeps triplet 0', 6, 3, true, '6 7 0 1 2 T0 3'],
    ['3..2 starts after 2 and ends on it: triplet 1 only', 3, 2, true, '3 4 5 T1 6 7 0 1 2'],
    ['a range ending on 2 has no triplet after it', 0, 2, true, '0 1 2'],
    ['one step', 6, 6, true, '6'],
  ];
  for (const [name, s, e, t, want] of cases) assert.equal(fmt(buildClusterSubseq(1, [0, s], [7, e], t)), want, name);
  assert.deepEqual(buildClusterSubseq(0, [], [], false)[0], { step: 0, triplet: -1 });
});

test('disabled pads: in their window but never reached by the engine walk', () => {
  const rows = (d) => d.map((r) => r.map((v) => (v ? 'x' : '.')).join(''));
  const full = { s: [0, 0, 0, 0], e: [7, 7, 7, 7] };
  const cases = [
    ['seqLength 32, full ranges', 32, full, false, ['........', '........', '........', '........']],
    ['seqLength 12 is the plain formula', 12, full, false, ['........', '....xxxx', 'xxxxxxxx', 'xxxxxxxx']],
    ['seqLength 5', 5, full, false, ['.....xxx', 'xxxxxxxx', 'xxxxxxxx', 'xxxxxxxx']],
    // Cluster 0 walks 3 steps (2..4), so cluster 1 gets 9 more of the 12: all its 8.
    ['a short range hands the count on', 12, { s: [2, 0, 0, 0], e: [4, 7, 7, 7] }, false,
      ['........', '........', '.xxxxxxx', 'xxxxxxxx']],
    // One step left for cluster 1's window 6..1: 6 plays, 7 0 1 do not; 2..5 lie outside it.
    ['steps outside a window are never disabled', 9, { s: [0, 6, 0, 0], e: [7, 1, 7, 7] }, false,
      ['........', 'xx.....x', 'xxxxxxxx', 'xxxxxxxx']],
    ['linked: 0 then 2, partners alike', 32, full, true, ['........', '........', '........', '........']],
    ['linked, seqLength 12', 12, full, true, ['........', '........', '....xxxx', '....xxxx']],
    // Cluster 2 plays 6 and 7 of its window 6..1; cluster 3 (full window) lives on those two only.
    ['linked with a wrapping range on 2', 10, { s: [0, 0, 6, 0], e: [7, 7, 1, 7] }, true,
      ['........', '........', 'xx......', 'xxxxxx..']],
  ];
  for (const [name, len, r, linked, want] of cases) assert.deepEqual(rows(disabledSteps(len, r.s, r.e, linked)), want, name);
});
