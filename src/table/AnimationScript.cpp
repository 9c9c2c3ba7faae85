/*
 * Plays the throw and take sequences as coroutines in which the waits set the whole timetable. A
 * typical sequence hides the player's hand, shows a scene, drives the shared animator value and
 * the sounds between waits, then hides the scene and asks RoomPlay to sort the cards. The
 * sequences share one list of started clips and one motion value. A sequence that sets the motion
 * must therefore put it back to -1, and a stop ends whatever clips are in the list.
 */
#include "table/AnimationScript.h"

#include <algorithm>

#include "table/RoomPlay.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::wait_seconds;

namespace {

platform::Node* child_of(const platform::Ref<platform::Node>& parent, std::size_t index)
{
    platform::Node* node = parent.get();
    return node ? node->child(index) : nullptr;
}

} // namespace

// ---- Helpers ----------------------------------------------------------------------------------------

void AnimationScript::play(const std::string& clip)
{
    // The clip is started through the engine's audio, with the source lending only its volume.
    // That is why its id must be remembered for stop().
    platform::AudioSource* source = Audio.get();
    if (!source || clip.empty())
        return;
    // Drops the ids of finished clips first, so the list does not grow with each sound played.
    std::erase_if(m_playing, [this](platform::PlaybackId id) { return !engine().audio().is_playing(id); });
    m_playing.push_back(engine().audio().play(clip, source->volume));
}

void AnimationScript::stop()
{
    if (platform::AudioSource* source = Audio.get())
        source->stop();
    for (platform::PlaybackId id : m_playing)
        engine().audio().stop(id);
    m_playing.clear();
}

bool AnimationScript::sounding() const
{
    // Finished ids stay in the list until the next play or stop, so each one is asked rather than
    // testing whether the list is empty.
    for (platform::PlaybackId id : m_playing)
        if (engine().audio().is_playing(id))
            return true;
    return false;
}

void AnimationScript::what(int value)
{
    if (platform::Node* all = ALL.get())
        if (auto* animator = all->get_component<platform::Animator>())
            animator->set_integer("What", value);
}

void AnimationScript::hide_hand()
{
    if (auto* room = node().get_component<RoomPlay>())
        view::show(room->MineStol.get(), false);
}

void AnimationScript::sort_cards()
{
    // The sorting runs as RoomPlay's own routine, so the sequence that asks for it ends without
    // waiting for it.
    if (auto* room = node().get_component<RoomPlay>())
        room->start_routine(room->SortCarts());
}

void AnimationScript::rotate_to(platform::Node* scene, float degrees)
{
    if (!scene)
        return;
    // A world rotation: the scene's parents may be turned themselves.
    const platform::Node* parent = scene->parent();
    // The local angle is the wanted world angle less the parent's: for -180 under a parent turned
    // by 90 it is -270, and 90 - 270 gives -180 again.
    scene->set_rotation(degrees - (parent ? parent->world_rotation() : 0.0f));
}

// ---- Throws ------------------------------------------------------------------------------------------

platform::Routine AnimationScript::PikaBall()
{
    // This set's throw has no scene of its own here: only a clip that starts at 1 s and is cut at
    // 1.25 s.
    co_await wait_seconds(1);
    play(Shar);
    co_await wait_seconds(0.25);
    stop();
    sort_cards();
}

platform::Routine AnimationScript::Arbalet(float rotate)
{
    platform::Node* scene = GameOfPrestol[1].get();
    // Turned before it is shown, so the scene never appears at the angle of the previous throw.
    rotate_to(scene, rotate);
    hide_hand();
    view::show(scene, true);
    what(2);
    co_await wait_seconds(1.05);
    play(ArbaletS);
    co_await wait_seconds(0.17);
    what(-1);
    co_await wait_seconds(0.7);
    stop();
    // Read from the reference again, because a plain pointer taken before the waits may no longer
    // be valid after them.
    view::show(GameOfPrestol[1].get(), false);
    sort_cards();
}

platform::Routine AnimationScript::JockerKinut(float rotate)
{
    rotate_to(Joker[1].get(), rotate);
    hide_hand();
    // The clip leads the scene by a second: the scene is visible from 1 s to 2 s, and the sound is
    // cut as it goes.
    play(SmexJoker);
    co_await wait_seconds(1);
    view::show(Joker[1].get(), true);
    co_await wait_seconds(1);
    view::show(Joker[1].get(), false);
    stop();
    sort_cards();
}

platform::Routine AnimationScript::NOJ()
{
    hide_hand();
    view::show(Kovboy[1].get(), true);
    co_await wait_seconds(0.1);
    play(TakeNojm);
    co_await wait_seconds(0.45);
    // Starts over the first clip without cutting it. No stop follows, so both clips may sound on
    // after the scene is hidden.
    play(NojVotknyl);
    co_await wait_seconds(1);
    view::show(Kovboy[1].get(), false);
    sort_cards();
}

platform::Routine AnimationScript::SIGARET()
{
    hide_hand();
    view::show(AYE[1].get(), true);
    co_await wait_seconds(0.3);
    play(Cigaret);
    co_await wait_seconds(2);
    stop();
    view::show(AYE[1].get(), false);
    sort_cards();
}

// ---- Takes -------------------------------------------------------------------------------------------

platform::Routine AnimationScript::PikaTake()
{
    play(Pika);
    co_await wait_seconds(0.5);
    stop();
    // A short silence separates the clips: the first is cut at 0.5 s, the second runs from 0.6 s
    // to at most 2.1 s.
    co_await wait_seconds(0.1);
    play(Molniya);
    co_await wait_seconds(1.5);
    stop();
    sort_cards();
}

platform::Routine AnimationScript::DragonTake(int)
{
    hide_hand();
    play(DragonFire);
    co_await wait_seconds(1);
    view::show(GameOfPrestol[0].get(), true);
    co_await wait_seconds(0.4);
    view::show(TolkachVShar.get(), true);
    co_await wait_seconds(1);
    // Comes 2.4 s in and is laid over the first clip, which is not stopped. The scenes go at 3.3
    // s, and the last 0.5 s leaves room for the sound to fade out of the sequence before the stop.
    play(BabAx);
    co_await wait_seconds(0.9);
    view::show(TolkachVShar.get(), false);
    view::show(GameOfPrestol[0].get(), false);
    co_await wait_seconds(0.5);
    stop();
    sort_cards();
}

platform::Routine AnimationScript::JockerTake(int)
{
    hide_hand();
    view::show(Joker[0].get(), true);
    co_await wait_seconds(0.15);
    what(2);
    co_await wait_seconds(0.35);
    play(KyklaZavod);
    co_await wait_seconds(0.1);
    // Cuts the first clip after 0.1 s so that the next does not overlap it. The motion runs from
    // 0.15 s to 1.15 s, and the last clip starts at 1.52 s.
    stop();
    play(GirlSmex);
    co_await wait_seconds(0.55);
    what(-1);
    co_await wait_seconds(0.1);
    stop();
    co_await wait_seconds(0.27);
    play(BabAx);
    co_await wait_seconds(1.5);
    view::show(Joker[0].get(), false);
    co_await wait_seconds(0.5);
    stop();
    sort_cards();
}

platform::Routine AnimationScript::Revolver()
{
    hide_hand();
    view::show(Kovboy[0].get(), true);
    what(3);
    co_await wait_seconds(0.23);
    play(RevolFire);
    // Child 1 flashes first, from 0.23 s to 0.5 s, then child 0 until 0.75 s, each with its own
    // shot. Both are looked up anew after a wait.
    view::show(child_of(TolkachRevolver, 1), true);
    co_await wait_seconds(0.27);
    view::show(child_of(TolkachRevolver, 1), false);
    view::show(child_of(TolkachRevolver, 0), true);
    play(RevolFire);
    co_await wait_seconds(0.25);
    view::show(child_of(TolkachRevolver, 0), false);
    co_await wait_seconds(0.25);
    what(-1);
    co_await wait_seconds(0.3);
    view::show(Kovboy[0].get(), false);
    sort_cards();
}

platform::Routine AnimationScript::BITA(float rotate)
{
    rotate_to(AYE[0].get(), rotate);
    hide_hand();
    view::show(AYE[0].get(), true);
    what(4);
    co_await wait_seconds(0.65);
    play(Bita);
    // The figure appears with each of the two blows, at 0.65 s and 1.14 s. The second clip is left
    // to ring out, as no stop follows.
    view::show(Tolkach.get(), true);
    co_await wait_seconds(0.2);
    view::show(Tolkach.get(), false);
    co_await wait_seconds(0.29);
    play(Bita);
    view::show(Tolkach.get(), true);
    co_await wait_seconds(0.15);
    view::show(Tolkach.get(), false);
    what(-1);
    view::show(AYE[0].get(), false);
    sort_cards();
}

} // namespace durak::table
