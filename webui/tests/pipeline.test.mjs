import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computeAlgoSteps, displayPatterns, effectiveRaws, effectiveGates, copySteps, clusterActiveSteps } from '../src/logic/pipeline.js';
import { computeSteps } from '../src/logic/algo.js';
import { defaultMirror } from '../src/logic/stateModel.js';

const rows = (p) => p.map((r) => r.join(''));
const steps = (...bits) => bits.map((b) => ({ bits: b.split('').map(Number), raws: null }));

test('displayed gates: linked pairs, overrides, rests and muted holds', () => {
  const m = defaultMirror();
  const algo = steps('11001100', '10101010', '11110000', '00111100');
  const cases = [
    { name: 'unlinked passes the bits through', m: {}, want: ['11001100', '10101010', '11110000', '00111100'] },
    {
      name: 'linked XOR pairs, SUB meta: each pair minus the other',
      m: { linkedMode: true, pairOps: ['XOR', 'XOR', 'SUB'] },
      // pair 0 = 01100110, pair 1 = 11001100
      want: ['00100010', '00100010', '10001000', '10001000'],
    },
    {
      name: 'linked AND/OR with OR meta',
      m: { linkedMode: true, pairOps: ['AND', 'OR', 'OR'] },
      want: ['11111100', '11111100', '11111100', '11111100'],
    },
    {
      name: 'override flips, rest and muted hold silence even an override',
      m: {
        manualOverrides: m.manualOverrides.map((r, c) => (c === 0 ? [1, 0, 1, 0, 0, 0, 0, 1] : r)),
        restSteps: m.restSteps.map((r, c) => (c === 0 ? [0, 0, 1, 0, 0, 0, 0, 0] : r)),
        stepHolds: m.stepHolds.map((r, c) => (c === 0 ? r.map((h, s) => (s === 7 ? { count: 1, muted: 1 } : s === 4 ? { count: 4, muted: 0 } : h)) : r)),
      },
      want: ['01001100', '10101010', '11110000', '00111100'],
    },
  ];
  for (const c of cases) assert.deepEqual(rows(displayPatterns(algo, { ...m, ...c.m })), c.want, c.name);
});

test('computed steps follow the modes, and go silent without a generator', () => {
  const m = defaultMirror();
  const got = computeAlgoSteps({ computeSteps }, m.clusterModeIdx, m.paramsRaw, 0);
  assert.deepEqual(got[1], computeSteps('NIBBLER', m.paramsRaw[1], 1, { tick: 0 }));
  assert.deepEqual(got[2], computeSteps('TURING', m.paramsRaw[2], 2, { tick: 0 }));
  const none = computeAlgoSteps(undefined, m.clusterModeIdx, m.paramsRaw, 0);
  assert.deepEqual(rows(displayPatterns(none, m)), ['00000000', '00000000', '00000000', '00000000']);
  assert.deepEqual(effectiveRaws(none, m.detRaws)[0], new Array(8).fill(0.5));
  // the locked copy is independent of later computations
  const copy = copySteps(got);
  got[0].bits[0] = 7;
  assert.notEqual(copy[0].bits[0], 7);
});

test('pitch values and gate lengths prefer fixed values', () => {
  const m = defaultMirror();
  const algo = [{ bits: [1, 0, 0, 0, 0, 0, 0, 0], raws: [0.3, 0, 0, 0, 0, 0, 0, 0] }, { bits: [], raws: null }, steps('0')[0], steps('0')[0]];
  const det = m.detRaws.map((r, c) => (c === 0 ? [null, 0, 0.9, null, null, null, null, null] : r));
  const raws = effectiveRaws(algo, det);
  assert.deepEqual(raws[0].slice(0, 4), [0.3, 0, 0.9, 0.5]);
  assert.deepEqual(raws[1], new Array(8).fill(0.5));
  const gates = effectiveGates(m.detGates.map((r, c) => (c === 3 ? [0.1, null, null, null, null, null, null, null] : r)), 40);
  assert.deepEqual(gates[3].slice(0, 2), [0.1, 0.4]);
  assert.deepEqual([0, 1, 2, 3].map((i) => clusterActiveSteps(20, i)), [8, 8, 4, 0]);
});
