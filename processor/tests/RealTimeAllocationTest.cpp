// Rendering blocks on the audio thread must not allocate. This binary replaces the
// global allocation functions with counting ones and arms the count only around
// renderBlock, after a warm-up.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* countedAlloc (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto a = (std::size_t) align;
    if (void* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
TEST (RealTime, RenderingAllocatesNothingAfterWarmUp)
{
    SequencerCore core;  // unlocked: every cycle end runs all four generators
    StandInPlayHead head;
    head.tempo = 174.0;
    const double sampleRate = 48000.0;

    core.setScale ("NTRL PHRY");
    core.setSqzHi (0.4f);
    core.setSqzLo (0.3f);
    core.setSlotMode (3, "GRIDS");
    for (int c = 0; c < 4; ++c)
    {
        core.setSlotSpeed (c, 3 + c);
        core.setSlotParam (c, "density", 0.9f);
        for (int s = 0; s < 8; s += 2)
        {
            core.setStepRatchet (c, s, 3 + s, 0.3f, 0.5f);
            core.setManualOverride (c, s + 1, true);
            core.setDetPitch (c, s + 1, 0.5f);  // a shared pitch: notes that overlap get cut short
        }
        core.setStepHold (c, 3, 4, false);
    }
    core.snapVelPulses[0] = 3;
    core.snapVelLength[0] = 8;

    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);  // hosts hand in a buffer with room

    // MIDI that comes in with the blocks: a little with most, nearly the host's limit now and then.
    juce::MidiBuffer crowded;
    for (int k = 0; k < SequencerCore::blockEventCapacity - 10; ++k)
        crowded.addEvent (juce::MidiMessage::controllerEvent (16, 1, k % 128), k % 512);

    long messages = 0;
    const auto renderBlocks = [&] (int blocks, bool count)
    {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b % 100 == 50)
                midi.addEvents (crowded, 0, -1, 0);
            else
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, b % 128), b % 512);
            if (b % 700 == 350)
                head.isPlaying = ! head.isPlaying;  // stop and restart now and then
            const int arrived = midi.getNumEvents();
            counting = count;
            core.renderBlock (midi, 512, &head, sampleRate);
            counting = false;
            messages += midi.getNumEvents() - arrived;
        }
    };

    for (const bool linked : { false, true })
    {
        core.setLinkedMode (linked);
        core.setPairOp (0, 2);
        core.setPairOp (2, 1);
        renderBlocks (200, false);
        allocations = 0;
        messages = 0;
        const int before = core.patternVersion.load();
        renderBlocks (4000, true);
        EXPECT_EQ (allocations.load(), 0) << (linked ? "linked" : "chained");
        EXPECT_GT (core.patternVersion.load() - before, 4);  // cycle ends were part of it
        EXPECT_GT (messages, 200) << (linked ? "linked" : "chained");
    }
}
} // namespace
