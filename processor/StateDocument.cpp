// The state document: the whole setting as one JSON object, written by buildState and
// read back by applyState. A document may come from anywhere (hosts pass presets between
// users), so every value is read defensively: a number must be finite, a value of the
// wrong type counts as absent, and everything read goes through the same clamps as the
// setters.

#include "SequencerCore.h"
#include "CoreLimits.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace TesselEngine;

namespace
{
// These identifiers are the document's JSON key names; renaming one changes the saved format. The
// second group names the fields inside each slot object.
struct Keys
{
    // Top level
    juce::Identifier v { "v" }, scale { "scale" }, key { "key" }, divMult { "divMult" },
        locked { "locked" }, midiOutMode { "midiOutMode" }, slots { "slots" },
        manualOverrides { "manualOverrides" }, restSteps { "restSteps" }, detPitch { "detPitch" },
        detGate { "detGate" }, maskPulses { "maskPulses" }, maskLength { "maskLength" },
        maskRotate { "maskRotate" }, seqOffset { "seqOffset" }, globalNoteLen { "globalNoteLen" },
        pitchSqzHi { "pitchSqzHi" }, pitchSqzLo { "pitchSqzLo" }, holdCount { "holdCount" },
        holdMuted { "holdMuted" }, ratchetCount { "ratchetCount" }, ratchetShape { "ratchetShape" },
        ratchetDecay { "ratchetDecay" }, linkedMode { "linkedMode" }, pairOps { "pairOps" },
        seqLength { "seqLength" }, slotStart { "slotStart" }, slotEnd { "slotEnd" },
        snapBank { "snapBank" }, snapHas { "snapHas" }, snapActive { "snapActive" },
        snapVelPulses { "snapVelPulses" }, snapVelLength { "snapVelLength" },
        snapVelRotate { "snapVelRotate" }, snapVelAmount { "snapVelAmount" },
        snapRepeats { "snapRepeats" }, snapOffset { "snapOffset" }, snapAutoplay { "snapAutoplay" },
        uiBlob { "uiBlob" };

    // Slot objects
    juce::Identifier density { "density" }, spread { "spread" }, bias { "bias" }, loop { "loop" },
        speedIdx { "speedIdx" }, deg { "deg" }, inv { "inv" }, mode { "mode" },
        bufBits { "bufBits" }, bufRaws { "bufRaws" };
};

// A function-local static, built on first use and then shared by every reader and writer.
const Keys& keys()
{
    static const Keys k;
    return k;
}

//======================================================================================
// Reading single values. Absent, non-finite and wrongly typed values all read as nothing.

std::optional<double> numberOf (const juce::var& v)
{
    // Ints, int64s and bools count as numbers (true reads as 1). Strings, even numeric ones, and
    // objects read as nothing.
    if (v.isInt() || v.isInt64() || v.isBool())
        return (double) v;

    // A double passes only when finite, so NaN and infinities read as nothing.
    if (v.isDouble())
    {
        const double d = v;
        if (std::isfinite (d))
            return d;
    }
    return std::nullopt;
}

// Truncated toward zero and saturated, so that no value can overflow the conversion.
std::optional<int> intOf (const juce::var& v)
{
    // Ints and bools skip the double path. Everything else, int64 included, goes through numberOf
    // and is saturated below.
    if (v.isInt() || v.isBool())
        return (int) v;

    const auto d = numberOf (v);
    if (! d)
        return std::nullopt;

    const double t = std::trunc (*d);
    // The bounds are compared as doubles before converting. Example: 3e10 gives INT_MAX, and -2.7
    // truncates to -2.
    if (t <= (double) std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (t >= (double) std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return (int) t;
}

// Saturated to the float range before the setters' clamps see it.
std::optional<float> floatOf (const juce::var& v)
{
    const auto d = numberOf (v);
    if (! d)
        return std::nullopt;

    // Clamping to ±FLT_MAX keeps the conversion from producing infinity. Example: 1e300 reads as
    // FLT_MAX.
    constexpr double most = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-most, most, *d);
}

// Only strings are accepted, and over-long ones read as nothing. An empty string passes here, so
// callers check isNotEmpty themselves.
std::optional<juce::String> nameOf (const juce::var& v)
{
    if (v.isString() && isAcceptableName (v.toString()))
        return v.toString();
    return std::nullopt;
}

// A property of a document object, or nothing when the object lacks it.
std::optional<juce::var> property (juce::DynamicObject& o, const juce::Identifier& name)
{
    // Unlike propertyOrVoid, this tells an absent key apart from a key that holds void. The copy
    // helpers use it to leave absent keys out.
    if (auto* p = o.getProperties().getVarPointer (name))
        return *p;
    return std::nullopt;
}

// An absent key yields a void var, which every reader above turns into nothing.
juce::var propertyOrVoid (juce::DynamicObject& o, const juce::Identifier& name)
{
    return o.getProperties()[name];
}

// Any nonzero value becomes 1. Example: 7 and -1 both store 1.
int flag (int v) { return v != 0 ? 1 : 0; }

std::string toStd (const juce::String& s) { return s.toStdString(); }
// The byte count is passed explicitly, so the whole std::string is converted as UTF-8.
juce::String fromStd (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

juce::var intArray (const int* values, int count)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        a.add (values[i]);
    return a;
}

juce::var floatArray (const float* values, int count)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        a.add ((double) values[i]);
    return a;
}

// A value that is not an array does nothing. Entries past `limit` are ignored, and cells beyond a
// short array are never visited, so they keep their values.
template <typename Fn>
void forEachArrayEntry (const juce::var& value, int limit, Fn&& fn)
{
    if (auto* a = value.getArray())
        for (int i = 0; i < juce::jmin (a->size(), limit); ++i)
            fn (i, a->getReference (i));
}

// A document's mask length of 0 (or none) means the full 8 steps.
CoreLimits::StepMaskShape documentStepMask (int pulses, int length, int rotate)
{
    // Example: pulses 3, length 0, rotate 1 is shaped as pulses 3 over 8 steps, rotation 1.
    return CoreLimits::stepMask (pulses, length == 0 ? 8 : length, rotate);
}

//======================================================================================
// A stored snapshot as a recall reads it. A loaded bank entry is outside input: kept as it
// came, it would be saved again and sent to the page with any value at all. Each key the
// entry holds becomes the value applyState would store for it, through the same readers and
// clamps; a value a recall passes over (wrong type, not finite, an empty name) is dropped,
// and inside a list of numbers becomes that cell's default, so that the later entries keep
// their places and the saved list holds numbers only. Keys a snapshot does not hold go.

int modeForName (const juce::String& name)
{
    // The name's UTF-8 bytes go to the engine's lookup. An empty string asks for an empty name.
    return algoModeForName (std::string_view (name.toRawUTF8(), name.getNumBytesAsUTF8()));
}

using Object = juce::DynamicObject;

// Empty or rejected names are left out, so a recall keeps the current name.
void copyName (Object& from, Object& to, const juce::Identifier& key)
{
    if (auto v = property (from, key))
        if (auto s = nameOf (*v); s && s->isNotEmpty())
            to.setProperty (key, *s);
}

// A value that is not a number leaves the key out. Otherwise the clamped int is written.
void copyInt (Object& from, Object& to, const juce::Identifier& key, int (*clamp) (int))
{
    if (auto v = property (from, key))
        if (auto n = intOf (*v))
            to.setProperty (key, clamp (*n));
}

// Stored as a double after the setter's float clamp.
void copyNumber (Object& from, Object& to, const juce::Identifier& key, float (*clamp) (float))
{
    if (auto v = property (from, key))
        if (auto f = floatOf (*v))
            to.setProperty (key, (double) clamp (*f));
}

template <typename Fn>
void copyList (Object& from, Object& to, const juce::Identifier& key, int limit, Fn&& element)
{
    // A key whose value is not an array is dropped. Each element maps to one output cell, so later
    // elements keep their positions.
    if (auto value = property (from, key); value && value->isArray())
    {
        juce::Array<juce::var> a;
        forEachArrayEntry (*value, limit, [&] (int, const juce::var& e) { a.add (element (e)); });
        to.setProperty (key, a);
    }
}

// A cell that is not a number takes `fallback` before the clamp. Example: with flag, [1, "x", 5]
// becomes [1, flag (stepFlag default), 1].
void copyIntList (Object& from, Object& to, const juce::Identifier& key, int limit, int (*clamp) (int), int fallback)
{
    copyList (from, to, key, limit, [clamp, fallback] (const juce::var& e)
    {
        return juce::var (clamp (intOf (e).value_or (fallback)));
    });
}

void copyFloatList (Object& from, Object& to, const juce::Identifier& key, int limit, float (*clamp) (float), float fallback)
{
    copyList (from, to, key, limit, [clamp, fallback] (const juce::var& e)
    {
        return juce::var ((double) clamp (floatOf (e).value_or (fallback)));
    });
}

// The result var owns the new object at once, so the object is released with the var.
juce::var cleanSlot (Object& from)
{
    const auto& k = keys();
    auto* to = new Object();
    juce::var result (to);

    copyNumber (from, *to, k.density, CoreLimits::unit);
    copyNumber (from, *to, k.spread, CoreLimits::unit);
    copyNumber (from, *to, k.bias, CoreLimits::bipolar);
    copyNumber (from, *to, k.loop, CoreLimits::unit);
    copyInt (from, *to, k.speedIdx, CoreLimits::speedIndex);
    copyName (from, *to, k.deg);
    copyName (from, *to, k.inv);
    // Round-tripping through modeForName and modeName stores only one of the four names modeName
    // returns.
    if (auto v = property (from, k.mode))
        if (auto mode = nameOf (*v))
            to->setProperty (k.mode, modeName (modeForName (*mode)));

    // The pattern counts only as a pair of arrays; within it a wrong value reads as 0.
    auto* bits = from.getProperty (k.bufBits).getArray();
    // Both arrays are cut to the shorter one and to 8 cells. Example: 8 bits and 5 raws give 5
    // cells of each.
    auto* raws = from.getProperty (k.bufRaws).getArray();
    if (bits != nullptr && raws != nullptr)
    {
        juce::Array<juce::var> b, r;
        for (int j = 0; j < juce::jmin (bits->size(), raws->size(), 8); ++j)
        {
            b.add (flag (intOf (bits->getReference (j)).value_or (0)));
            r.add ((double) CoreLimits::unit (floatOf (raws->getReference (j)).value_or (0.0f)));
        }
        to->setProperty (k.bufBits, b);
        to->setProperty (k.bufRaws, r);
    }
    return result;
}

// An entry that is not an object recalls as no change and becomes void (saved as null).
juce::var cleanSnapshotEntry (const juce::var& entry)
{
    // Only the keys applyState reads are copied. The lock flag, the page text and the bank keys
    // are left out, so a loaded entry never nests a bank.
    auto* from = entry.getDynamicObject();
    if (from == nullptr)
        return {};

    const auto& k = keys();
    auto* to = new Object();
    juce::var result (to);

    // The version is kept unchanged; applyState ignores an entry without a version of 1 or more,
    // so such an entry recalls as no change.
    copyInt (*from, *to, k.v, [] (int v) { return v; });
    copyName (*from, *to, k.scale);
    copyName (*from, *to, k.key);
    copyInt (*from, *to, k.divMult, CoreLimits::speedIndex);
    copyInt (*from, *to, k.midiOutMode, CoreLimits::midiOutMode);
    // A slot that is not an object becomes void; applyState then leaves that slot alone while
    // later slots keep their indices.
    copyList (*from, *to, k.slots, 4, [] (const juce::var& e)
    {
        return e.getDynamicObject() != nullptr ? cleanSlot (*e.getDynamicObject()) : juce::var();
    });
    namespace D = CoreLimits::Default;
    // The 32 cells are the four slots' 8 steps, laid out row by row.
    copyIntList (*from, *to, k.manualOverrides, 32, flag, D::stepFlag);
    copyIntList (*from, *to, k.restSteps, 32, flag, D::stepFlag);
    copyFloatList (*from, *to, k.detPitch, 32, CoreLimits::optionalUnit, D::fixedValue);
    copyFloatList (*from, *to, k.detGate, 32, CoreLimits::optionalUnit, D::fixedValue);

    // Pulses and rotation are clamped against the length a recall ends with.
    const auto pulses = intOf (propertyOrVoid (*from, k.maskPulses));
    const auto length = intOf (propertyOrVoid (*from, k.maskLength));
    const auto rotate = intOf (propertyOrVoid (*from, k.maskRotate));
    const auto mask = documentStepMask (pulses.value_or (0), length.value_or (0), rotate.value_or (0));
    if (pulses) to->setProperty (k.maskPulses, mask.pulses);
    if (length) to->setProperty (k.maskLength, mask.length);
    if (rotate) to->setProperty (k.maskRotate, mask.rotate);

    copyInt (*from, *to, k.seqOffset, CoreLimits::seqOffset);
    copyInt (*from, *to, k.globalNoteLen, CoreLimits::noteLength);
    copyNumber (*from, *to, k.pitchSqzHi, CoreLimits::unit);
    copyNumber (*from, *to, k.pitchSqzLo, CoreLimits::unit);
    copyIntList (*from, *to, k.holdCount, 32, CoreLimits::stepCount, D::stepCount);
    copyIntList (*from, *to, k.holdMuted, 32, flag, D::stepFlag);
    copyIntList (*from, *to, k.ratchetCount, 32, CoreLimits::stepCount, D::stepCount);
    copyFloatList (*from, *to, k.ratchetShape, 32, CoreLimits::unit, D::ratchetShape);
    copyFloatList (*from, *to, k.ratchetDecay, 32, CoreLimits::unit, D::ratchetDecay);
    // The linked flag is stored as 0 or 1, which applyState reads back as a bool.
    copyInt (*from, *to, k.linkedMode, flag);
    copyIntList (*from, *to, k.pairOps, 3, CoreLimits::pairOperation, D::pairOperation);
    copyInt (*from, *to, k.seqLength, CoreLimits::seqLength);
    copyIntList (*from, *to, k.slotStart, 4, CoreLimits::stepIndex, D::slotStart);
    copyIntList (*from, *to, k.slotEnd, 4, CoreLimits::stepIndex, D::slotEnd);
    return result;
}
} // namespace

//======================================================================================
bool isAcceptableName (const juce::String& name)
{
    // Counts characters, while the page text below is limited in UTF-8 bytes.
    return name.length() <= CoreLimits::maxNameLength;
}

bool isAcceptableUiBlob (const juce::String& text)
{
    return text.getNumBytesAsUTF8() <= (size_t) CoreLimits::maxUiBlobBytes;
}

// Row-major by slot: index = slot × 8 + step. Example: slot 2, step 3 is at index 19.
juce::var makeIntTableVar (const IntStepTable& table)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (32);
    for (const auto& row : table)
        for (int v : row)
            a.add (v);
    return a;
}

juce::var makeFloatTableVar (const FloatStepTable& table)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (32);
    for (const auto& row : table)
        for (float v : row)
            a.add ((double) v);
    return a;
}

// The inverse of makeIntTableVar. Example: index 19 writes [2][3]. Cells that are not numbers, and
// cells past a short array, keep their values.
void readIntTable (const juce::var& value, IntStepTable& table, int (*normalise) (int))
{
    forEachArrayEntry (value, 32, [&] (int i, const juce::var& e)
    {
        if (auto n = intOf (e))
            table[(size_t) (i / 8)][(size_t) (i % 8)] = normalise (*n);
    });
}

void readFloatTable (const juce::var& value, FloatStepTable& table, float (*normalise) (float))
{
    forEachArrayEntry (value, 32, [&] (int i, const juce::var& e)
    {
        if (auto f = floatOf (e))
            table[(size_t) (i / 8)][(size_t) (i % 8)] = normalise (*f);
    });
}

// A document that is not an object, or an absent key, leaves `target` unchanged. Example: [9, "x"]
// with range 1..8 sets entry 0 to 8 and leaves 1..3.
void readClampedIntArray (const juce::var& doc, const juce::Identifier& name, std::array<int, 4>& target, int lowest, int highest)
{
    auto* o = doc.getDynamicObject();
    if (o == nullptr)
        return;

    if (auto value = property (*o, name))
        forEachArrayEntry (*value, 4, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                target[(size_t) i] = CoreLimits::clampInt (*n, lowest, highest);
        });
}

// Any value other than 1..3 names EUCLID.
juce::String modeName (int mode)
{
    switch (mode)
    {
        case 1:  return "TURING";
        case 2:  return "NIBBLER";
        case 3:  return "GRIDS";
        default: return "EUCLID";
    }
}

//======================================================================================
juce::var SequencerCore::buildState()
{
    // The lock is recursive, so captureSnapshot can call this while already holding it.
    const juce::ScopedLock sl (lock);
    const auto& k = keys();

    auto* doc = new juce::DynamicObject();
    juce::var result (doc);

    // Version 2: applyState reads the step tables, mask, bank and page text only from documents of
    // version 2 or higher.
    doc->setProperty (k.v, 2);
    doc->setProperty (k.scale, scale);
    doc->setProperty (k.key, key);
    doc->setProperty (k.divMult, divMult);
    doc->setProperty (k.locked, locked ? 1 : 0);
    doc->setProperty (k.midiOutMode, midiOutMode);

    juce::Array<juce::var> slotList;
    slotList.ensureStorageAllocated (4);
    for (const auto& s : slots)
    {
        // When locked, the frozen pattern is saved instead of the live one, so a reload plays what
        // was heard.
        const auto& pattern = locked ? s.lockedResult : s.result;
        auto* o = new juce::DynamicObject();
        o->setProperty (k.density, (double) s.density);
        o->setProperty (k.spread, (double) s.spread);
        o->setProperty (k.bias, (double) s.bias);
        o->setProperty (k.loop, (double) s.loop);
        o->setProperty (k.speedIdx, (int) s.speedIdx);
        o->setProperty (k.deg, fromStd (s.deg));
        o->setProperty (k.inv, fromStd (s.inv));
        o->setProperty (k.mode, modeName (s.mode));
        o->setProperty (k.bufBits, intArray (pattern.bits.data(), 8));
        o->setProperty (k.bufRaws, floatArray (pattern.raws.data(), 8));
        slotList.add (juce::var (o));
    }
    doc->setProperty (k.slots, slotList);

    doc->setProperty (k.manualOverrides, makeIntTableVar (manualOverrides));
    doc->setProperty (k.restSteps, makeIntTableVar (restSteps));
    doc->setProperty (k.detPitch, makeFloatTableVar (detPitch));
    doc->setProperty (k.detGate, makeFloatTableVar (detGate));
    doc->setProperty (k.maskPulses, maskPulses);
    doc->setProperty (k.maskLength, maskLength);
    doc->setProperty (k.maskRotate, maskRotate);
    doc->setProperty (k.seqOffset, seqOffset);
    doc->setProperty (k.globalNoteLen, globalNoteLen);
    doc->setProperty (k.pitchSqzHi, (double) pitchSqzHi);
    doc->setProperty (k.pitchSqzLo, (double) pitchSqzLo);
    doc->setProperty (k.holdCount, makeIntTableVar (holdCount));
    doc->setProperty (k.holdMuted, makeIntTableVar (holdMuted));
    doc->setProperty (k.ratchetCount, makeIntTableVar (ratchetCount));
    doc->setProperty (k.ratchetShape, makeFloatTableVar (ratchetShape));
    doc->setProperty (k.ratchetDecay, makeFloatTableVar (ratchetDecay));
    doc->setProperty (k.linkedMode, linkedMode ? 1 : 0);
    doc->setProperty (k.pairOps, intArray (pairOps.data(), 3));
    doc->setProperty (k.seqLength, seqLength);
    doc->setProperty (k.slotStart, intArray (slotStart.data(), 4));
    doc->setProperty (k.slotEnd, intArray (slotEnd.data(), 4));

    juce::Array<juce::var> bank;
    bank.ensureStorageAllocated (4);
    for (int i = 0; i < 4; ++i)
        bank.add (snapHas[(size_t) i] != 0 ? snapBank[(size_t) i] : juce::var());  // shared, not copied
    doc->setProperty (k.snapBank, bank);
    doc->setProperty (k.snapHas, intArray (snapHas.data(), 4));
    doc->setProperty (k.snapActive, intArray (snapActive.data(), 4));
    doc->setProperty (k.snapVelPulses, intArray (snapVelPulses.data(), 4));
    doc->setProperty (k.snapVelLength, intArray (snapVelLength.data(), 4));
    doc->setProperty (k.snapVelRotate, intArray (snapVelRotate.data(), 4));
    doc->setProperty (k.snapVelAmount, floatArray (snapVelAmount.data(), 4));
    doc->setProperty (k.snapRepeats, intArray (snapRepeats.data(), 4));
    doc->setProperty (k.snapOffset, intArray (snapOffset.data(), 4));
    doc->setProperty (k.snapAutoplay, snapAutoplay ? 1 : 0);

    // Empty text is left out, and applyState then keeps the current text.
    if (uiBlob.isNotEmpty())
        doc->setProperty (k.uiBlob, uiBlob);

    return result;
}

//======================================================================================
void SequencerCore::applyState (const juce::var& document)
{
    // A non-object document, or one with a version below 1, is rejected before the lock is taken;
    // nothing changes and stateVersion is not bumped.
    auto* docObject = document.getDynamicObject();
    if (docObject == nullptr)
        return;

    auto& doc = *docObject;  // read only
    const auto& k = keys();
    const int version = intOf (propertyOrVoid (doc, k.v)).value_or (0);
    if (version < 1)
        return;

    // From here on, a missing value either keeps the current field (scale, key, lock, squeeze,
    // link, the lists) or becomes the clamp of 0 (divMult, MIDI out, slot numbers, offset, note
    // length).
    const juce::ScopedLock sl (lock);

    // Version 1 and up
    if (auto s = nameOf (propertyOrVoid (doc, k.scale)); s && s->isNotEmpty())
        scale = *s;
    if (auto s = nameOf (propertyOrVoid (doc, k.key)); s && s->isNotEmpty())
        key = *s;

    // An absent divMult stores CoreLimits::speedIndex (0), not the current value.
    divMult = CoreLimits::speedIndex (intOf (propertyOrVoid (doc, k.divMult)).value_or (0));

    if (auto on = intOf (propertyOrVoid (doc, k.locked)))
        locked = *on != 0;

    midiOutMode = CoreLimits::midiOutMode (intOf (propertyOrVoid (doc, k.midiOutMode)).value_or (0));

    // Saved patterns wait here until the generators have been recomputed at the end, so that
    // recomputation cannot overwrite them.
    std::array<std::optional<AlgoResult>, 4> restored;

    // At most four slots are read. An entry that is not an object leaves its slot as it was.
    forEachArrayEntry (propertyOrVoid (doc, k.slots), 4, [&] (int c, const juce::var& entry)
    {
        auto* o = entry.getDynamicObject();
        if (o == nullptr)
            return;

        auto& s = slots[(size_t) c];
        // A missing or invalid number stores the clamp of 0.
        s.density = CoreLimits::unit (floatOf (o->getProperty (k.density)).value_or (0.0f));
        s.spread = CoreLimits::unit (floatOf (o->getProperty (k.spread)).value_or (0.0f));
        s.bias = CoreLimits::bipolar (floatOf (o->getProperty (k.bias)).value_or (0.0f));
        s.loop = CoreLimits::unit (floatOf (o->getProperty (k.loop)).value_or (0.0f));
        s.speedIdx = CoreLimits::speedIndex (intOf (o->getProperty (k.speedIdx)).value_or (0));

        if (auto d = nameOf (o->getProperty (k.deg)); d && d->isNotEmpty())
            s.deg = toStd (*d);
        if (auto i = nameOf (o->getProperty (k.inv)); i && i->isNotEmpty())
            s.inv = toStd (*i);

        // A missing mode name asks modeForName for an empty name.
        s.mode = modeForName (nameOf (o->getProperty (k.mode)).value_or (juce::String()));

        auto* bits = o->getProperty (k.bufBits).getArray();
        auto* raws = o->getProperty (k.bufRaws).getArray();
        // A pattern is restored only when both arrays are present. Cells past the shorter array
        // keep AlgoResult's initial values.
        if (bits != nullptr && raws != nullptr)
        {
            AlgoResult buffer;
            const int n = juce::jmin (bits->size(), raws->size(), 8);
            for (int j = 0; j < n; ++j)
            {
                buffer.bits[(size_t) j] = flag (intOf (bits->getReference (j)).value_or (0));
                buffer.raws[(size_t) j] = CoreLimits::unit (floatOf (raws->getReference (j)).value_or (0.0f));
            }
            restored[(size_t) c] = buffer;
        }
    });

    // Version 2 and up
    if (version >= 2)
    {
        // Version 2 and up: the step tables come through the same normalisers as their setters,
        // and missing cells keep their values.
        readIntTable (propertyOrVoid (doc, k.manualOverrides), manualOverrides, flag);
        readIntTable (propertyOrVoid (doc, k.restSteps), restSteps, flag);
        readFloatTable (propertyOrVoid (doc, k.detPitch), detPitch, CoreLimits::optionalUnit);
        readFloatTable (propertyOrVoid (doc, k.detGate), detGate, CoreLimits::optionalUnit);

        seqOffset = CoreLimits::seqOffset (intOf (propertyOrVoid (doc, k.seqOffset)).value_or (0));
        globalNoteLen = CoreLimits::noteLength (intOf (propertyOrVoid (doc, k.globalNoteLen)).value_or (0));

        if (auto f = floatOf (propertyOrVoid (doc, k.pitchSqzHi)))
            pitchSqzHi = CoreLimits::unit (*f);
        if (auto f = floatOf (propertyOrVoid (doc, k.pitchSqzLo)))
            pitchSqzLo = CoreLimits::unit (*f);

        // An absent length means 8 steps. storeStepMask clamps the shaped values once more.
        const auto mask = documentStepMask (intOf (propertyOrVoid (doc, k.maskPulses)).value_or (0),
                                            intOf (propertyOrVoid (doc, k.maskLength)).value_or (0),
                                            intOf (propertyOrVoid (doc, k.maskRotate)).value_or (0));
        storeStepMask (mask.pulses, mask.length, mask.rotate);

        readIntTable (propertyOrVoid (doc, k.holdCount), holdCount, CoreLimits::stepCount);
        readIntTable (propertyOrVoid (doc, k.holdMuted), holdMuted, flag);
        readIntTable (propertyOrVoid (doc, k.ratchetCount), ratchetCount, CoreLimits::stepCount);
        readFloatTable (propertyOrVoid (doc, k.ratchetShape), ratchetShape, CoreLimits::unit);
        readFloatTable (propertyOrVoid (doc, k.ratchetDecay), ratchetDecay, CoreLimits::unit);

        if (auto on = intOf (propertyOrVoid (doc, k.linkedMode)))
            linkedMode = *on != 0;

        forEachArrayEntry (propertyOrVoid (doc, k.pairOps), 3, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                pairOps[(size_t) i] = CoreLimits::pairOperation (*n);
        });

        if (auto n = intOf (propertyOrVoid (doc, k.seqLength)))
            seqLength = CoreLimits::seqLength (*n);

        forEachArrayEntry (propertyOrVoid (doc, k.slotStart), 4, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                slotStart[(size_t) i] = CoreLimits::stepIndex (*n);
        });
        forEachArrayEntry (propertyOrVoid (doc, k.slotEnd), 4, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                slotEnd[(size_t) i] = CoreLimits::stepIndex (*n);
        });

        // The bank keeps what a recall of each entry would play (a flat setting: a bank
        // inside an entry would nest without end).
        forEachArrayEntry (propertyOrVoid (doc, k.snapBank), 4, [&] (int i, const juce::var& e)
        {
            // Each entry is rebuilt as a recall would read it. Entries past a short array keep
            // what the bank already held.
            snapBank[(size_t) i] = cleanSnapshotEntry (e);
        });

        // The has and active flags are read separately from the entries, and each becomes 0 or 1.
        forEachArrayEntry (propertyOrVoid (doc, k.snapHas), 4, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                snapHas[(size_t) i] = flag (*n);
        });
        forEachArrayEntry (propertyOrVoid (doc, k.snapActive), 4, [&] (int i, const juce::var& e)
        {
            if (auto n = intOf (e))
                snapActive[(size_t) i] = flag (*n);
        });

        // The three lists are first clamped to their widest ranges. setSnapVelMask then fixes each
        // entry's length and clamps pulses and rotation against it, re-taking the recursive lock.
        readClampedIntArray (document, k.snapVelPulses, snapVelPulses, 0, CoreLimits::maxVelMaskLength);
        readClampedIntArray (document, k.snapVelLength, snapVelLength, 1, CoreLimits::maxVelMaskLength);
        readClampedIntArray (document, k.snapVelRotate, snapVelRotate, 0, CoreLimits::maxVelMaskLength - 1);
        // Pulses and rotation end within the entry's length, as its setter keeps them.
        for (int i = 0; i < 4; ++i)
            setSnapVelMask (i, snapVelPulses[(size_t) i], snapVelLength[(size_t) i], snapVelRotate[(size_t) i]);

        forEachArrayEntry (propertyOrVoid (doc, k.snapVelAmount), 4, [&] (int i, const juce::var& e)
        {
            if (auto f = floatOf (e))
                snapVelAmount[(size_t) i] = CoreLimits::unit (*f);
        });

        readClampedIntArray (document, k.snapRepeats, snapRepeats, CoreLimits::minSnapRepeats, CoreLimits::maxSnapRepeats);
        readClampedIntArray (document, k.snapOffset, snapOffset, 0, CoreLimits::maxSnapOffset);

        if (auto on = intOf (propertyOrVoid (doc, k.snapAutoplay)))
            snapAutoplay = *on != 0;

        // Text over the byte limit, or a value that is not a string, keeps the current text.
        if (auto text = propertyOrVoid (doc, k.uiBlob); text.isString() && isAcceptableUiBlob (text.toString()))
            uiBlob = text.toString();
    }

    // Every version: the generators start afresh, then the saved patterns take over.
    scaleSize = scaleSizeForName (scale);
    // Each slot's generator memory is reset and its pattern recomputed. That result is copied as
    // the locked pattern, then a restored pattern replaces both the live and the locked pattern.
    for (int c = 0; c < 4; ++c)
    {
        nibbleState[(size_t) c] = 1;
        turingLast[(size_t) c] = 0.0f;
        recomputeSlot (c);

        auto& s = slots[(size_t) c];
        s.lockedResult = s.result;
        if (restored[(size_t) c])
            s.result = s.lockedResult = *restored[(size_t) c];
    }

    // Bumped once, after all fields are written, so a poller sees the whole new state.
    ++stateVersion;
}
