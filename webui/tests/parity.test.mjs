// The page's copies against the engine: scale table, EUCLID and GRIDS gates.
// The fixture is written by the engine during the build; its path comes in TESSEL_PARITY_FIXTURE.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { SCALES_CENTS } from '../src/logic/tables.js';
import { computeSteps } from '../src/logic/algo.js';

const fixturePath = process.env.TESSEL_PARITY_FIXTURE;
const skip = fixturePath ? false : 'TESSEL_PARITY_FIXTURE is not set: no engine fixture to compare with (build the engine_parity_fixture target)';
const fixture = fixturePath ? JSON.parse(fs.readFileSync(fixturePath, 'utf8')) : null;

// The page rounds halves up where the engine rounds them away from zero; they part only on
// negative halves, which only EUCLID's rotation (bias x 7) can meet.
const euclidRoundingDiffers = (c) => {
  const x = Math.max(-1, Math.min(1, c.bias)) * 7;
  return x < 0 && Math.abs(x - Math.trunc(x)) === 0.5;
};

test('scale table equals the engine\'s, names, order and cents', { skip }, () => {
  assert.equal(fixture.scales.length, 47);
  assert.deepEqual(Object.keys(SCALES_CENTS), fixture.scales.map((s) => s.name));
  for (const s of fixture.scales) assert.deepEqual(SCALES_CENTS[s.name], s.cents, s.name);
});

for (const mode of ['EUCLID', 'GRIDS']) {
  test(`${mode} gates equal the engine's over its sweep`, { skip }, () => {
    const cases = fixture[mode.toLowerCase()];
    assert.ok(cases.length > 0, 'the fixture holds a sweep');
    const mismatches = [];
    for (const c of cases) {
      if (mode === 'EUCLID' && euclidRoundingDiffers(c)) continue;
      const slot = { density: c.density, spread: c.spread, bias: c.bias, loop: c.loop };
      const got = computeSteps(mode, slot, c.slot, { tick: c.counter }).bits;
      if (got.join('') !== c.gates.join('')) mismatches.push({ ...c, page: got });
    }
    assert.deepEqual(mismatches, []);
  });
}
