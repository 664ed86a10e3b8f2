// The preset store in local storage: one JSON object that maps names to saved state documents.
// The stored text is outside input (another page, another version, a hand edit), and it is the
// user's data: the page reads what it can and writes back everything else exactly as it found
// it. So the store is held as its members, each with the text it was read from; a change
// rewrites only the member it is about, and every other member goes back byte for byte, the
// ones the page cannot read included. Names are compared as strings, never looked up on a
// plain object, so "__proto__" or "constructor" are plain names.
// Every change reads the store afresh and writes only that change, so two pages that share the
// storage keep each other's presets.

export const PRESETS_KEY = "corvane.presets";
// Where a stored text that is no JSON object goes before the first write replaces it.
export const UNREADABLE_PRESETS_KEY = "corvane.presets.unreadable";

// Keys of a saved document that belong to the snapshot bank rather than to the setting.
const BANK_KEYS = ["snapAutoplay", "snapHas", "snapActive", "uiBlob", "snapBank"];

export function isPlainObject(v) {
  if (v === null || typeof v !== "object" || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** A preset name as typed, trimmed; null when nothing is left. */
export function presetName(text) {
  if (typeof text !== "string") return null;
  const t = text.trim();
  return t === "" ? null : t;
}

//==============================================================================
// The stored text, member by member.

const isSpace = (c) => c === " " || c === "\t" || c === "\n" || c === "\r";
const skipSpace = (t, i) => {
  while (i < t.length && isSpace(t[i])) i++;
  return i;
};
const endOfString = (t, i) => {
  for (i++; i < t.length; i++) {
    if (t[i] === "\\") i++;
    else if (t[i] === "\"") return i + 1;
  }
  return i;
};
const endOfValue = (t, i) => {
  if (t[i] === "\"") return endOfString(t, i);
  if (t[i] === "{" || t[i] === "[") {
    let depth = 0;
    for (; i < t.length; i++) {
      const c = t[i];
      if (c === "\"") i = endOfString(t, i) - 1;
      else if (c === "{" || c === "[") depth++;
      else if ((c === "}" || c === "]") && --depth === 0) return i + 1;
    }
    return i;
  }
  while (i < t.length && !isSpace(t[i]) && t[i] !== "," && t[i] !== "}") i++;
  return i;
};

// The members of a text that JSON.parse took as an object, in order: the text of each key and
// of each value, and the whole member from the key to the end of the value.
function splitMembers(t) {
  const out = [];
  let i = skipSpace(t, 0) + 1;
  for (;;) {
    i = skipSpace(t, i);
    if (i >= t.length || t[i] === "}") return out;
    const start = i;
    const keyEnd = endOfString(t, i);
    const valueStart = skipSpace(t, skipSpace(t, keyEnd) + 1);
    const valueEnd = endOfValue(t, valueStart);
    out.push({ raw: t.slice(start, valueEnd), keyText: t.slice(start, keyEnd), valueText: t.slice(valueStart, valueEnd) });
    i = skipSpace(t, valueEnd);
    if (t[i] === ",") i++;
  }
}

/**
 * Stored text to a store: { readable, text, members }. Each member holds its `name`, its
 * texts and, for the member a JSON reader takes for that name (the last of several with one
 * name), its `value`. Nothing stored gives an empty store; a text that is no JSON object
 * (broken text, an array, a string, ...) gives a store that is not readable, with no members.
 */
export function parsePresetStore(text) {
  if (typeof text !== "string") return { readable: true, text: null, members: [] };
  let whole;
  try {
    whole = JSON.parse(text);
  } catch (e) {
    whole = null;
  }
  if (!isPlainObject(whole)) return { readable: false, text, members: [] };
  const members = splitMembers(text).map((m) => ({ ...m, name: JSON.parse(m.keyText) }));
  const last = new Map(members.map((m, i) => [m.name, i]));
  members.forEach((m, i) => {
    if (last.get(m.name) === i) m.value = Object.getOwnPropertyDescriptor(whole, m.name).value;
  });
  return { readable: true, text, members };
}

/** The store as text: its members in order, each untouched one exactly as it was read. */
export function presetStoreText(store) {
  return "{" + store.members.map((m) => m.raw).join(",") + "}";
}

// The member a reader takes for a name, or -1.
const readIndex = (store, name) => {
  for (let i = store.members.length - 1; i >= 0; i--) if (store.members[i].name === name) return i;
  return -1;
};
// A member the list shows: read for its name, a name as the bar makes them, and a record.
const listedIndex = (store, name) => {
  const i = readIndex(store, name);
  return i >= 0 && presetName(name) === name && isPlainObject(store.members[i].value) ? i : -1;
};

/** The presets the bar lists, name to record in stored order; unreadable members are left out. */
export function listedPresets(store) {
  const out = new Map();
  store.members.forEach((m, i) => { if (listedIndex(store, m.name) === i) out.set(m.name, m.value); });
  return out;
}

const member = (name, keyText, valueText, value) => ({ name, keyText, valueText, value, raw: keyText + ":" + valueText });
const withMembers = (store, members) => ({ readable: true, text: store.text, members });

//==============================================================================
// Changes, each returning the new store or null when nothing changes. Each touches only the
// member it is about.

/** Stores a record under a name: in the place of the member read for it, else at the end. */
export function withSaved(store, name, record) {
  const n = presetName(name);
  if (n === null || !isPlainObject(record)) return null;
  const members = store.members.slice();
  const i = readIndex(store, n);
  const keyText = i >= 0 ? members[i].keyText : JSON.stringify(n);
  const m = member(n, keyText, JSON.stringify(record), record);
  if (i >= 0) members[i] = m;
  else members.push(m);
  return withMembers(store, members);
}

/** A listed preset under a new name, in its place and with its record's text as it was. */
export function withRenamed(store, oldName, newText) {
  const n = presetName(newText);
  const i = listedIndex(store, oldName);
  // Any stored member holds its name, read or not, so a rename never hides one behind another.
  if (n === null || i < 0 || store.members.some((m) => m.name === n)) return null;
  const members = store.members.slice();
  const old = members[i];
  members[i] = member(n, JSON.stringify(n), old.valueText, old.value);
  return withMembers(store, members);
}

/** Removes a listed preset. */
export function withDeleted(store, name) {
  const i = listedIndex(store, name);
  if (i < 0) return null;
  return withMembers(store, store.members.filter((_, j) => j !== i));
}

//==============================================================================
// Local storage.

export function readPresets(storage) {
  try {
    return parsePresetStore(storage ? storage.getItem(PRESETS_KEY) : null);
  } catch (e) {
    return parsePresetStore(null);
  }
}

// Keeps the text of an unreadable store under the second key before anything replaces it. A
// different text kept there earlier is never replaced either: the write is refused instead.
function keepUnreadable(storage, text) {
  const kept = storage.getItem(UNREADABLE_PRESETS_KEY);
  if (kept === text) return;
  if (kept !== null) throw new Error("an unreadable preset store is kept already");
  storage.setItem(UNREADABLE_PRESETS_KEY, text);
}

/**
 * Reads the store, applies change(store) (which returns the new store, or null for no change)
 * and writes it. Returns { store, ok, changed }: on a failed write, the store as it was read.
 */
export function persistPresets(storage, change) {
  const before = readPresets(storage);
  const after = change(before);
  if (!after) return { store: before, ok: true, changed: false };
  try {
    if (!before.readable) keepUnreadable(storage, before.text);
    const text = presetStoreText(after);
    storage.setItem(PRESETS_KEY, text);
    return { store: parsePresetStore(text), ok: true, changed: true };
  } catch (e) {
    return { store: before, ok: false, changed: false };
  }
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
