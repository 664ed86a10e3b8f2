// The preset store in local storage: one JSON object that maps names to saved state documents.
// The stored text is outside input (another page, another version, a hand edit), so it is read
// defensively; in memory names live in a Map, so "__proto__" or "constructor" are plain names.
// Every change reads the store afresh and writes only that change, so two pages that share the
// storage keep each other's presets.

export const PRESETS_KEY = "corvane.presets";
export const MAX_PRESET_NAME_LENGTH = 64;

// Keys of a saved document that belong to the snapshot bank rather than to the setting.
const BANK_KEYS = ["snapAutoplay", "snapHas", "snapActive", "uiBlob", "snapBank"];

export function isPlainObject(v) {
  if (v === null || typeof v !== "object" || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** A preset name as typed, trimmed; null when empty or too long. */
export function presetName(text) {
  if (typeof text !== "string") return null;
  const t = text.trim();
  return t === "" || t.length > MAX_PRESET_NAME_LENGTH ? null : t;
}

/** Stored text to a Map of name to record; anything unreadable gives an empty store. */
export function parsePresetStore(text) {
  const out = new Map();
  if (typeof text !== "string" || text === "") return out;
  let o;
  try {
    o = JSON.parse(text);
  } catch (e) {
    return out;
  }
  if (!isPlainObject(o)) return out;
  for (const k of Object.keys(o)) {
    const name = presetName(k);
    const rec = o[k];
    if (name !== k || !isPlainObject(rec)) continue;
    out.set(name, rec);
  }
  return out;
}

/** A Map of presets as the stored text: one object, names in the Map's order. */
export function serializePresetStore(map) {
  const o = Object.create(null);
  for (const [k, v] of map) Object.defineProperty(o, k, { value: v, enumerable: true, writable: true, configurable: true });
  return JSON.stringify(o);
}

export function readPresets(storage) {
  try {
    return parsePresetStore(storage ? storage.getItem(PRESETS_KEY) : null);
  } catch (e) {
    return new Map();
  }
}

/**
 * Reads the store, applies change(map) (which returns the new Map, or null for no change) and
 * writes it. Returns { map, ok, changed }: on a failed write, the store as it was read.
 */
export function persistPresets(storage, change) {
  const before = readPresets(storage);
  const after = change(new Map(before));
  if (!after) return { map: before, ok: true, changed: false };
  try {
    storage.setItem(PRESETS_KEY, serializePresetStore(after));
    return { map: after, ok: true, changed: true };
  } catch (e) {
    return { map: before, ok: false, changed: false };
  }
}

// Changes, each returning the new Map or null when nothing changes.
export function withSaved(map, name, record) {
  const n = presetName(name);
  if (n === null || !isPlainObject(record)) return null;
  map.set(n, record); // an existing name keeps its place
  return map;
}

export function withRenamed(map, oldName, newText) {
  const n = presetName(newText);
  if (n === null || n === oldName || map.has(n) || !map.has(oldName)) return null;
  const out = new Map();
  for (const [k, v] of map) out.set(k === oldName ? n : k, v);
  return out;
}

export function withDeleted(map, name) {
  return map.delete(name) ? map : null;
}

/** Names for the list, by UTF-16 code units. */
export function sortedPresetNames(map) {
  return [...map.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The record to save from a captured document: a shallow copy with the time of saving. */
export function presetRecord(doc, now) {
  return { ...doc, _savedAt: now };
}

/**
 * The document a load applies: the setting without the snapshot bank, so a load neither
 * switches autoplay nor touches the stored snapshots, the active one or their previews.
 */
export function presetLoadDocument(record) {
  const doc = {};
  for (const k of Object.keys(record)) {
    if (k === "_savedAt" || BANK_KEYS.includes(k) || k === "__proto__") continue;
    doc[k] = record[k];
  }
  return doc;
}
