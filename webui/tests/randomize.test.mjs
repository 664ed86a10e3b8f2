import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rollClusters, randomParams, seededRandom } from '../src/logic/randomize.js';

const fixed = (...values) => { let i = 0; return () => values[i++ % values.length]; };

test('draw order: four modes, then four independent rates, then parameters', () => {
    const r = fixed(0, 0.3, 0.6, 0.99, 0.0, 0.5, 0.99, 0.2, 0.5);
    const roll = rollClusters(r, false, [[1, 0], [0, 0], [0, 0], [0, 1]]);
    assert.deepEqual(roll.modes, [0, 1, 2, 3]);
    assert.deepEqual(roll.speeds, [0, 3, 6, 1]);
    assert.deepEqual(roll.tripletBits, [[1, 0], [0, 0], [0, 0], [0, 1]], 'triplet mode off keeps the dots');
});

test('NIBBLER spread: r^3 x 0.25 with chance 0.7, else 0.3 + 0.5 r', () => {
    assert.equal(randomParams(2, fixed(0, 0.69, 0.5, 0, 0)).spread, 0.125 * 0.25);
    assert.equal(randomParams(2, fixed(0, 0.7, 0.5, 0, 0)).spread, 0.3 + 0.25);
});

test('distributions over many seeded rolls stay in their sets and ranges', () => {
    const r = seededRandom(1234);
    const nib = { density: new Set(), bias: new Set(), lowSpread: 0, n: 0 };
    const other = { bias: new Set() };
    for (let i = 0; i < 4000; i++) {
        const roll = rollClusters(r, true, null);
        roll.tripletBits.forEach((b) => b.forEach((v) => assert.ok(v === 0 || v === 1)));
        roll.params.forEach((p, c) => {
            for (const k of ['density', 'spread', 'loop']) assert.ok(p[k] >= 0 && p[k] <= 1, k);
            if (roll.modes[c] === 2) {
                nib.density.add(Math.round(p.density * 15)); nib.bias.add(p.bias); nib.n++;
                if (p.spread <= 0.25) nib.lowSpread++;
                assert.ok(p.loop >= 0.2 && p.loop <= 0.7);
                assert.ok(p.spread <= 0.25 || (p.spread >= 0.3 && p.spread < 0.8));
            } else {
                other.bias.add(p.bias);
                assert.ok(p.density >= 0.55 && p.density <= 0.95);
                assert.ok(p.spread >= 0.25 && p.spread <= 0.95);
                assert.ok(p.loop >= 0.35 && p.loop <= 0.9);
            }
        });
    }
    assert.deepEqual([...nib.density].sort((a, b) => a - b), [1, 3, 5, 7, 9, 11, 13, 15]);
    assert.deepEqual([...nib.bias].sort((a, b) => a - b), [-1, -0.5, 0, 1], 'never 0.5');
    assert.deepEqual([...other.bias].sort((a, b) => a - b), [-1, -0.66, -0.33, 0, 0.33, 0.66, 1]);
    const share = nib.lowSpread / nib.n;
    assert.ok(share > 0.65 && share < 0.75, `low spread share ${share}`);
    const dots = rollClusters(seededRandom(9), true, null);
    assert.equal(dots.tripletBits.length, 4);
});
