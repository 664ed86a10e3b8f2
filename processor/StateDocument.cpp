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

const Keys& keys()
{
    static const Keys k;
    return k;
}

//======================================================================================
// Reading single values. Absent, non-finite and wrongly typed values all read as nothing.

std::optional<double> numberOf (const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isBool())
        return (double) v;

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
    if (v.isInt() || v.isBool())
        return (int) v;

    const auto d = numberOf (v);
    if (! d)
        return std::nullopt;

    const double t = std::trunc (*d);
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

    constexpr double most = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-most, most, *d);
}

std::optional<juce::String> nameOf (const juce::var& v)
{
    if (v.isString() && isAcceptableName (v.toString()))
        return v.toString();
    return std::nullopt;
}

// A property of a document object, or nothing when the object lacks it.
std::optional<juce::var> property (juce::DynamicObject& o, const juce::Identifier& name)
{
    if (auto* p = o.getProperties().getVarPointer (name))
        return *p;
    return std::nullopt;
}

juce::var propertyOrVoid (juce::DynamicObject& o, const juce::Identifier& name)
{
    return o.getProperties()[name];
}

int flag (int v) { return v != 0 ? 1 : 0; }

std::string toStd (const juce::String& s) { return s.toStdString(); }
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

template <typename Fn>
void forEachArrayEntry (const juce::var& value, int limit, Fn&& fn)
{
    if (auto* a = value.getArray())
        for (int i = 0; i < juce::jmin (a->size(), limit); ++i)
            fn (i, a->getReference (i));
}
} // namespace

//======================================================================================
bool isAcceptableName (const juce::String& name)
{
    return name.length() <= CoreLimits::maxNameLength;
}

bool isAcceptableUiBlob (const juce::String& text)
{
    return text.getNumBytesAsUTF8() <= (size_t) CoreLimits::maxUiBlobBytes;
}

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
    const juce::ScopedLock sl (lock);
    const auto& k = keys();

    auto* doc = new juce::DynamicObject();
    juce::var result (doc);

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

    if (uiBlob.isNotEmpty())
        doc->setProperty (k.uiBlob, uiBlob);

    return result;
}

//======================================================================================
void SequencerCore::applyState (const juce::var& document)
{
    auto* docObject = document.getDynamicObject();
    if (docObject == nullptr)
        return;

    auto& doc = *docObject;  // read only
    const auto& k = keys();
    const int version = intOf (propertyOrVoid (doc, k.v)).value_or (0);
    if (version < 1)
        return;

    const juce::ScopedLock sl (lock);

    // Version 1 and up
    if (auto s = nameOf (propertyOrVoid (doc, k.scale)); s && s->isNotEmpty())
        scale = *s;
    if (auto s = nameOf (propertyOrVoid (doc, k.key)); s && s->isNotEmpty())
        key = *s;

    divMult = CoreLimits::speedIndex (intOf (propertyOrVoid (doc, k.divMult)).value_or (0));

    if (auto on = intOf (propertyOrVoid (doc, k.locked)))
        locked = *on != 0;

    midiOutMode = CoreLimits::midiOutMode (intOf (propertyOrVoid (doc, k.midiOutMode)).value_or (0));

    std::array<std::optional<AlgoResult>, 4> restored;

    forEachArrayEntry (propertyOrVoid (doc, k.slots), 4, [&] (int c, const juce::var& entry)
    {
        auto* o = entry.getDynamicObject();
        if (o == nullptr)
            return;

        auto& s = slots[(size_t) c];
        s.density = CoreLimits::unit (floatOf (o->getProperty (k.density)).value_or (0.0f));
        s.spread = CoreLimits::unit (floatOf (o->getProperty (k.spread)).value_or (0.0f));
        s.bias = CoreLimits::bipolar (floatOf (o->getProperty (k.bias)).value_or (0.0f));
        s.loop = CoreLimits::unit (floatOf (o->getProperty (k.loop)).value_or (0.0f));
        s.speedIdx = CoreLimits::speedIndex (intOf (o->getProperty (k.speedIdx)).value_or (0));

        if (auto d = nameOf (o->getProperty (k.deg)); d && d->isNotEmpty())
            s.deg = toStd (*d);
        if (auto i = nameOf (o->getProperty (k.inv)); i && i->isNotEmpty())
            s.inv = toStd (*i);

        const auto mode = nameOf (o->getProperty (k.mode)).value_or (juce::String());
        s.mode = algoModeForName (std::string_view (mode.toRawUTF8(), mode.getNumBytesAsUTF8()));

        auto* bits = o->getProperty (k.bufBits).getArray();
        auto* raws = o->getProperty (k.bufRaws).getArray();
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

        // A document's mask length of 0 (or none) means the full 8 steps.
        const int pulses = intOf (propertyOrVoid (doc, k.maskPulses)).value_or (0);
        const int length = intOf (propertyOrVoid (doc, k.maskLength)).value_or (0);
        const int rotate = intOf (propertyOrVoid (doc, k.maskRotate)).value_or (0);
        storeStepMask (pulses, length == 0 ? 8 : length, rotate);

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

        // A stored snapshot is one flat setting; a bank inside it would nest without end.
        forEachArrayEntry (propertyOrVoid (doc, k.snapBank), 4, [&] (int i, const juce::var& e)
        {
            juce::var entry = e;
            if (auto* o = e.getDynamicObject(); o != nullptr && o->hasProperty (k.snapBank))
            {
                auto* flat = new juce::DynamicObject (*o);
                flat->removeProperty (k.snapBank);
                entry = juce::var (flat);
            }
            snapBank[(size_t) i] = entry;
        });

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

        if (auto text = propertyOrVoid (doc, k.uiBlob); text.isString() && isAcceptableUiBlob (text.toString()))
            uiBlob = text.toString();
    }

    // Every version: the generators start afresh, then the saved patterns take over.
    scaleSize = scaleSizeForName (scale);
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

    ++stateVersion;
}
