import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mod } from '../src/logic/mod.js';

test('mod wraps negative and large values into 0 .. n - 1', () => {
  const cases = [[-1, 8, 7], [-8, 8, 0], [-9, 8, 7], [0, 8, 0], [17, 8, 1], [-5, 12, 7], [23, 16, 7], [-24, 16, 8]];
  for (const [v, n, want] of cases) assert.equal(mod(v, n), want, `mod(${v}, ${n})`);
  assert.ok(Object.is(mod(-8, 8), 0), 'no negative zero');
});
