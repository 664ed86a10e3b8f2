// The page's one modulo: JavaScript's % keeps the sign of the dividend, so -1 % 8 is -1.
// Every wrap of an index or a pitch class goes through this, which always returns 0 .. n - 1.
export function mod(v, n) {
  const r = v % n;
  return r < 0 ? r + n : r + 0; // + 0 turns -0 into 0
}
