import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computeSteps, bjorklund, mulberry32, paramSeed, euclidRot } from '../src/logic/algo.js';

const DEFAULTS = { density: 0.5, spread: 0.62, bias: -0.14, loop: 0.5 };
const close = (a, b, eps = 5e-4) => Math.abs(a - b) <= eps;

function soundingRaws(r) {
  return r.bits.flatMap((b, i) => (b ? [r.raws[i]] : []));
}

test('bjorklund gives the table of patterns for every pulse count', () => {
  const table = [
    '00000000', '00000001', '00010001', '01001001', '01010101',
    '10110110', '11101110', '11111110', '11111111',
  ];
  table.forEach((gates, k) => assert.equal(bjorklund(8, k).join(''), gates, `pulses ${k}`));
  assert.equal(bjorklund(8, -3).join(''), '00000000');
  assert.equal(bjorklund(8, 12).join(''), '11111111');
});

test('mulberry32 draws and the zero seed', () => {
  for (const seed of [1, 0]) {
    const next = mulberry32(seed);
    const draws = [next(), next(), next()];
    [0.6270739406, 0.0027357212, 0.52744704].forEach((want, i) => assert.ok(close(draws[i], want, 1e-9), `seed ${seed} draw ${i}`));
  }
});

test('parameter seed equals the engine hash for in-range parameters', () => {
  assert.equal(paramSeed(DEFAULTS, 0), 114840);
  assert.equal(paramSeed(DEFAULTS, 1), 122487);
  assert.equal(paramSeed({ density: 0, spread: 0, bias: -1, loop: 0 }, 0), 0);
  // A missing parameter counts as 0: bias 0 contributes B = 1000.
  assert.equal(paramSeed({}, 0), 17000);
});

test('worked patterns of the default cluster at tick 0', () => {
  const cases = [
    { mode: 'EUCLID', gates: '01011010', raws: [0.237, 0.547, 0.702, 0.566] },
    { mode: 'TURING', gates: '10010000', raws: [0.748, 0.239] },
    { mode: 'NIBBLER', gates: '01010100', raws: [13 / 15, 11 / 15, 11 / 15] },
    { mode: 'GRIDS', gates: '01011011', raws: [0.5, 0.5, 0.5, 0.5, 0.5] },
  ];
  for (const c of cases) {
    const r = computeSteps(c.mode, DEFAULTS, 0, { tick: 0 });
    assert.equal(r.bits.join(''), c.gates, c.mode);
    const got = soundingRaws(r);
    assert.equal(got.length, c.raws.length, c.mode);
    got.forEach((v, i) => assert.ok(close(v, c.raws[i]), `${c.mode} value ${i}: ${v}`));
    r.bits.forEach((b, i) => { if (!b) assert.equal(r.raws[i], 0, `${c.mode} silent step ${i} carries 0`); });
  }
});

test('the tick turns EUCLID and GRIDS by one step per cycle', () => {
  const cases = [
    { mode: 'EUCLID', tick: 1, gates: '10110100' },
    { mode: 'GRIDS', tick: 1, gates: '10110110' },
    { mode: 'GRIDS', tick: 9, gates: '10110110' },
    { mode: 'GRIDS', tick: -7, gates: '10110110' },
  ];
  for (const c of cases) assert.equal(computeSteps(c.mode, DEFAULTS, 0, { tick: c.tick }).bits.join(''), c.gates, `${c.mode} tick ${c.tick}`);
});

test('GRIDS threshold edges', () => {
  const cases = [
    { p: { density: 1, bias: -1, spread: 0, loop: 0 }, gates: '10101100' }, // weight 30 sounds at threshold 0 (equality)
    { p: { density: 0, bias: 1, spread: 0, loop: 1 }, gates: '10001000' },
  ];
  for (const c of cases) assert.equal(computeSteps('GRIDS', c.p, 0, {}).bits.join(''), c.gates);
});

test('EUCLID edges: cap, pulse floor, rotation rounding and the signed phase', () => {
  assert.equal(computeSteps('EUCLID', { ...DEFAULTS, density: 0 }, 0, {}).bits.join(''), '00000000');
  // spread 0 still gives one pulse; density 1 lets it sound.
  assert.equal(computeSteps('EUCLID', { density: 1, spread: 0, bias: 0, loop: 0.5 }, 0, {}).bits.join(''), '00000001');
  // -3.5 rounds to -3 on the page: rotation 5 (the engine turns by 4 here).
  assert.equal(euclidRot(-0.5), 5);
  assert.equal(euclidRot(-0.14), 7);
  assert.equal(euclidRot(-1), 1);
  // bias -1: step 0 keeps the negative phase -0.5, so its ripple is -0.75 and the value clamps to 0
  // (a phase wrapped to +0.5 would give ripple 0.25 and the value 1).
  const r = computeSteps('EUCLID', { density: 1, spread: 1, bias: -1, loop: 1 }, 0, {});
  assert.equal(r.bits[0], 1);
  assert.equal(r.raws[0], 0);
  const r2 = computeSteps('EUCLID', { density: 1, spread: 0.5, bias: 0, loop: 0.3 }, 0, {});
  assert.equal(r2.bits.join(''), '01010101');
  [0.175, 0.425, 0.425, 0.175].forEach((v, i) => assert.ok(close(soundingRaws(r2)[i], v)));
});

test('NIBBLER without shifting counts by the word from a fresh register', () => {
  const r = computeSteps('NIBBLER', { density: 0.5, spread: 0, bias: 0, loop: 0 }, 0, { tick: 0 });
  assert.equal(r.bits.join(''), '11111111');
  // register 9, 1, 9, ... plus phase 4 gives 13, 5, 13, ...
  r.raws.forEach((v, i) => assert.ok(close(v, (i % 2 === 0 ? 13 : 5) / 15)));
  // the tick changes the seed and pre-rolls the register; results stay deterministic
  const a = computeSteps('NIBBLER', DEFAULTS, 2, { tick: 123 });
  const b = computeSteps('NIBBLER', DEFAULTS, 2, { tick: 123 });
  assert.deepEqual(a, b);
});

test('TURING depends on the slot index and the tick', () => {
  const base = computeSteps('TURING', DEFAULTS, 0, { tick: 0 });
  const otherSlot = computeSteps('TURING', DEFAULTS, 1, { tick: 0 });
  const otherTick = computeSteps('TURING', DEFAULTS, 0, { tick: 1 });
  assert.notDeepEqual(base, otherSlot);
  assert.notDeepEqual(base, otherTick);
  assert.equal(computeSteps('TURING', { ...DEFAULTS, density: 0 }, 0, {}).bits.join(''), '00000000');
  assert.equal(computeSteps('TURING', { ...DEFAULTS, density: 1 }, 0, {}).bits.join(''), '11111111');
});

test('an unknown mode gives silence', () => {
  for (const mode of ['', 'euclid', 'RANDOM', undefined]) {
    const r = computeSteps(mode, DEFAULTS, 0, {});
    assert.equal(r.bits.join(''), '00000000');
    assert.equal(r.raws.join(''), '00000000');
  }
});
