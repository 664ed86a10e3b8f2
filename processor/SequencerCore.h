#pragma once
// All sequencer data behind one recursive lock: the four algorithm slots, the global
// and per-step settings, the snapshot bank, the transport and playhead values, the
// step clock and the queues of MIDI events that wait for later audio blocks.

#include <juce_audio_basics/juce_audio_basics.h>

#include "CoreLimits.h"
#include "TesselEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

using IntStepTable = std::array<std::array<int, 8>, 4>;      // [slot][step]
using FloatStepTable = std::array<std::array<float, 8>, 4>;  // [slot][step]

// A note-off due in a later block.
struct PendingNoteOff
{
    int note = 0;
    int channel = 1;
    int samplesLeft = 0;  // position of the note-off, counted from the start of the next block
    int noteStart = 0;    // where its note began, on the same scale (negative: an earlier block)
};

// A note whose start lies in a later block.
struct ScheduledNote
{
    int note = 0;
    int channel = 1;
    int velocity = 100;
    int delay = 0;   // position of the note-on, counted from the start of the next block
    int length = 0;  // samples from the note-on to its note-off
};

class SequencerCore
{
public:
    SequencerCore();
    ~SequencerCore() = default;

    SequencerCore (const SequencerCore&) = delete;
    SequencerCore& operator= (const SequencerCore&) = delete;

    // Fixed capacities of the event queues; the audio thread never grows them.
    static constexpr int pendingCapacity = 512;
    static constexpr int scheduledCapacity = 512;
    // The most MIDI events one block hands to the host, the incoming ones that stay in
    // the buffer included: the VST3 wrapper passes no more and drops the rest.
    static constexpr int blockEventCapacity = 2048;

    // One MIDI message that the core writes into a block. Note-offs carry where the
    // note they end began, counted from the start of the block (negative: an earlier
    // block); this is how a note-off is kept from cutting a later note of its pitch.
    struct BlockEvent
    {
        int position = 0;
        int order = 0;      // sort key among events at one position
        int noteStart = 0;  // note-offs: where their note began
        uint8_t status = 0;
        uint8_t note = 0;
        uint8_t velocity = 0;
    };

    //==================================================================================
    // Slots and generator memories
    std::array<TesselEngine::AlgoSlotState, 4> slots;
    std::array<int32_t, 4> nibbleState { 1, 1, 1, 1 };
    std::array<float, 4> turingLast { 0.0f, 0.0f, 0.0f, 0.0f };

    // Globals
    juce::String scale { "MAJOR" };
    juce::String key { "C" };
    int divMult = 3;
    bool locked = false;
    int midiOutMode = 0;  // 0 channel 1, 1..16 that channel, 17 off

    // Per-step tables
    IntStepTable manualOverrides {};
    IntStepTable restSteps {};
    FloatStepTable detPitch;
    FloatStepTable detGate;

    // Step mask
    int maskPulses = 0;
    int maskLength = 8;
    int maskRotate = 0;
    std::array<bool, 8> maskBits {};

    int seqOffset = 0;
    int globalNoteLen = 50;
    float pitchSqzHi = 0.0f;
    float pitchSqzLo = 0.0f;

    IntStepTable holdCount;
    IntStepTable holdMuted {};
    IntStepTable ratchetCount;
    FloatStepTable ratchetShape;
    FloatStepTable ratchetDecay;

    bool linkedMode = false;
    std::array<int, 3> pairOps { CoreLimits::Default::pairOperation, CoreLimits::Default::pairOperation,
                                 CoreLimits::Default::pairOperation };
    int seqLength = 32;
    std::array<int, 4> slotStart { CoreLimits::Default::slotStart, CoreLimits::Default::slotStart,
                                   CoreLimits::Default::slotStart, CoreLimits::Default::slotStart };
    std::array<int, 4> slotEnd { CoreLimits::Default::slotEnd, CoreLimits::Default::slotEnd,
                                 CoreLimits::Default::slotEnd, CoreLimits::Default::slotEnd };

    // Snapshot bank
    std::array<juce::var, 4> snapBank;
    std::array<int, 4> snapHas { 0, 0, 0, 0 };
    std::array<int, 4> snapActive { 0, 0, 0, 0 };
    std::array<int, 4> snapVelPulses { 0, 0, 0, 0 };
    std::array<int, 4> snapVelLength { 8, 8, 8, 8 };
    std::array<int, 4> snapVelRotate { 0, 0, 0, 0 };
    std::array<float, 4> snapVelAmount { 0.75f, 0.75f, 0.75f, 0.75f };
    std::array<int, 4> snapRepeats { 4, 4, 4, 4 };
    std::array<int, 4> snapOffset { 0, 0, 0, 0 };
    bool snapAutoplay = false;
    // scale, key, prog, sqzHi, sqzLo, divMult, noteLen, seqOff, seqLen
    std::array<bool, 9> globalOverrides {};

    double barPosition = 0.0;
    int64_t barCount = 0;
    int64_t lastBarSeen = 0;
    int barsOnSnapshot = 0;

    juce::String uiBlob;

    // Transport and playhead: written under the lock, read by the editor without it.
    std::atomic<double> bpm { 120.0 };
    std::atomic<bool> playing { false };
    std::atomic<int> playheadCluster { -1 };
    std::atomic<int> playheadStep { -1 };
    std::atomic<int> partnerCluster { -1 };
    std::atomic<int> partnerStep { -1 };

    // Change counters, incremented under the lock and polled without it.
    std::atomic<int> stateVersion { 0 };
    std::atomic<int> patternVersion { 0 };

    // Step clock
    double stepClock = 0.0;
    int lastCluster = -1;
    int lastStep = -1;
    int cycleCounter = 0;
    int currentCluster = -1;
    int scaleSize = 7;

    std::vector<PendingNoteOff> pendingNoteOffs;
    std::vector<ScheduledNote> scheduledNotes;

    juce::CriticalSection lock;  // recursive

    //==================================================================================
    // Setters (each takes the lock; none fails)
    void setSlotParam (int slot, const juce::String& name, float value);
    void setSlotMode (int slot, const juce::String& modeName);
    void setSlotSpeed (int slot, int index);
    void setSlotChord (int slot, const juce::String& degree, const juce::String& octave);
    void setScale (const juce::String& name);
    void setKey (const juce::String& name);
    void setDivMult (int index);
    void setLocked (bool on);
    void setMidiOut (int mode);
    void setManualOverride (int slot, int step, bool on);
    void setRest (int slot, int step, bool on);
    void setStepMask (int pulses, int length, int rotate);
    void setSeqOffset (int offset);
    void setDetPitch (int slot, int step, float value);
    void setDetGate (int slot, int step, float value);
    void setGlobalNoteLen (int percent);
    void setSqzHi (float value);
    void setSqzLo (float value);
    void setStepHold (int slot, int step, int count, bool muted);
    void setStepRatchet (int slot, int step, int count, float shape, float decay);
    void setLinkedMode (bool on);
    void setPairOp (int pair, int op);
    void setSeqLength (int length);
    void setSlotRange (int slot, int start, int end);

    // Stores the step mask from a length already mapped to 1..16 (clamped again here),
    // clamping the pulses to 0..length and wrapping the rotation into 0..length-1.
    void storeStepMask (int pulses, int length, int rotate);

    // Accessors (callers hold the lock)
    int stepGate (int slot, int step) const;
    int getHoldCount (int slot, int step) const;
    int getMidiChannel() const;
    static int pairOp (int op, int a, int b);

    // The 32 cells {on, raw} that the pages draw; takes the lock.
    juce::var buildPatternArray();

    //==================================================================================
    // Playback (audio thread)
    void renderBlock (juce::MidiBuffer& midi, int numSamples, juce::AudioPlayHead* playHead, double sampleRate);
    void resetPlayback();

    // Evaluates one step entered at sample i of a block of n samples (lock held);
    // its notes go to the block's event list, which renderBlock writes out.
    void evaluateStep (int c, int s, int i, int n, double stepSeconds, double sampleRate);
    void recomputeSlot (int slot);

    //==================================================================================
    // State document
    juce::var buildState();
    void applyState (const juce::var& doc);

    // Snapshot bank and autoplay
    void snapStore (int index);
    void snapRecallWithLock (int index);
    void snapRecall (int index);  // caller holds the lock
    void snapClear (int index);
    void snapSwap (int first, int second);
    void setSnapVelMask (int index, int pulses, int length, int rotate);
    void setSnapVelAmount (int index, float amount);
    void setSnapRepeats (int index, int repeats);
    void setSnapOffset (int index, int offset);
    void setUiBlob (const juce::String& text);
    void setGlobalOverride (const juce::String& name, bool on);
    void setSnapAutoplay (bool on);
    juce::var captureSnapshot();
    void applySnapshot (const juce::var& snapshot);
    void autoplayTick();

    // The messages the last block wrote, in the order they went into the buffer
    // (audio thread, or any thread holding the lock between blocks).
    const std::vector<BlockEvent>& lastBlockEvents() const { return blockEvents; }

private:
    // One step of the current cycle, as the walk lays them out.
    struct ChainStep
    {
        int cluster = 0;
        int step = 0;
        double end = 0.0;  // cumulative end of the step, in base steps
    };

    // The current block's messages, kept until the block ends so that a note-off can
    // still be moved in front of a later note of the same pitch.
    std::vector<BlockEvent> blockEvents;
    int nextEventOrder = 0;
    int eventRoom = blockEventCapacity;  // room left by the incoming MIDI of this block

    // Samples of a host's pre-roll (playing at a negative musical position) that are
    // still to pass before the clock starts on the host's musical zero.
    int64_t preRollLeft = 0;

    std::array<ChainStep, 32> chain {};
    int chainLength = 0;
    double cycleLength = 0.0;

    void clockReset();
    void buildChain();
    void cycleEnd();
    void enterStep (int c, int s, int i, int n, double stepSeconds, double sampleRate);

    bool canStartNote (int position, int note, int channel, int numSamples) const;
    void startNote (int position, int note, int channel, int velocity, int offPosition, int numSamples);
    void writeNoteOn (int position, int note, int channel, int velocity, int numSamples);
    void writeNoteOff (int position, int note, int channel, int noteStart, int numSamples);
    void releaseDueNoteOffs (int numSamples);
    void releaseScheduledNotes (int numSamples);
    void flushBlockEvents (juce::MidiBuffer& midi);

    static bool validSlot (int slot) { return slot >= 0 && slot < 4; }
    static bool validStep (int step) { return step >= 0 && step < 8; }
};

// Conversions between the core's fixed tables and JSON arrays (state document).
juce::var makeIntTableVar (const IntStepTable& table);
juce::var makeFloatTableVar (const FloatStepTable& table);
// Tables read from a document: each number read passes through `normalise` (the
// setter's clamp); entries that are missing, not finite or not numbers keep their value.
void readIntTable (const juce::var& value, IntStepTable& table, int (*normalise) (int));
void readFloatTable (const juce::var& value, FloatStepTable& table, float (*normalise) (float));
void readClampedIntArray (const juce::var& doc, const juce::Identifier& name, std::array<int, 4>& target, int lowest, int highest);
juce::String modeName (int mode);

// Number of notes of the named scale ("MAJOR"'s for a name the table does not hold).
int scaleSizeForName (const juce::String& scaleName);

// Text limits for names (scale, key, chord labels) and the page's text; longer ones are refused.
bool isAcceptableName (const juce::String& name);
bool isAcceptableUiBlob (const juce::String& text);
