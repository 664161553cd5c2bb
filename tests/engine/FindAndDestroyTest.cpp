// Finding objects by name and tag, destroying them at the end of the frame, and generational
// references that never reach a reused slot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "HookLog.h"
#include "engine/FindMemo.h"
#include "engine/ParticleSystem.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the order of the list, because the tag tests check who comes first as well as who is
// there. A mismatch then prints names instead of pointers.
std::vector<std::string> NamesOf(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> names;
    for (const SceneObject* o : objects) names.push_back(o->Name());
    return names;
}

// Logs only if the routine is still alive at the end of the frame. The text is passed by value
// because a coroutine keeps such parameters across the wait, while a reference to a temporary
// would dangle. The log must outlive the routine.
Routine NoteAtEndOfFrame(HookLog* log, std::string what) {
    co_await EndOfFrame{};
    log->Add(what, 0);
}

// The object exists before it gets its tag, so each call also puts an existing object under a new
// tag.
SceneObject* Tagged(Engine& e, const std::string& name, const std::string& tag,
                    SceneObject* parent = nullptr) {
    SceneObject* o = e.CreateObject(name, parent);
    o->SetTag(tag);
    return o;
}

TEST(Find, ByNameReturnsTheFirstActiveObjectInCreationOrder) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* first = e.CreateObject("Pool");
    SceneObject* second = e.CreateObject("Pool");
    SceneObject* parent = e.CreateObject("Parent");
    // Being a child does not change its rank: age alone decides, so this one comes after both
    // top-level objects.
    SceneObject* third = e.CreateObject("Pool", parent);
    e.CreateTemplate("Pool");
    EXPECT_EQ(e.Find("Pool"), first);
    EXPECT_EQ(e.Find("NoSuchName"), nullptr);

    first->SetActive(false);
    EXPECT_EQ(e.Find("Pool"), second);
    second->SetName("Renamed");
    EXPECT_EQ(e.Find("Pool"), third);
    EXPECT_EQ(e.Find("Renamed"), second);
    // That leaves no match: the first Pool is switched off, the second has another name and the
    // third is now inactive through its parent.
    parent->SetActive(false);
    EXPECT_EQ(e.Find("Pool"), nullptr) << "inactive in the hierarchy, and templates never count";

    // A renamed older object comes before younger ones again.
    parent->SetActive(true);
    second->SetName("Pool");
    EXPECT_EQ(e.Find("Pool"), second);
    e.Destroy(second);
    EXPECT_EQ(e.Find("Pool"), third) << "marked objects read as absent at once";
}

TEST(Find, AllByTagListsActiveObjectsOldestFirst) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* a = Tagged(e, "a", "3");
    SceneObject* b = Tagged(e, "b", "3");
    SceneObject* holder = e.CreateObject("holder");
    // This one is later switched off through its holder, while "b" is switched off directly; the
    // list must drop both.
    Tagged(e, "c", "3", holder);
    SceneObject* d = Tagged(e, "d", "4");
    Tagged(e, "e", "3");
    e.CreateTemplate("t")->SetTag("3");
    world.Frame();

    EXPECT_THAT(NamesOf(e.FindAllByTag("3")), ElementsAre("a", "b", "c", "e"));
    b->SetActive(false);
    holder->SetActive(false);
    d->SetTag("3");  // retagged later, but older than "e"
    EXPECT_THAT(NamesOf(e.FindAllByTag("3")), ElementsAre("a", "d", "e"));
    EXPECT_EQ(e.CountByTag("3"), 3u);
    EXPECT_EQ(e.FindFirstByTag("3"), a);
    // Retagging "d" took away the only object with this tag, so the old tag must now give an empty
    // list.
    EXPECT_THAT(e.FindAllByTag("4"), IsEmpty());

    // No frame runs before the checks that follow, so the list, the count and the first match must
    // all leave out a marked object at once.
    e.Destroy(a);
    EXPECT_THAT(NamesOf(e.FindAllByTag("3")), ElementsAre("d", "e"));
    EXPECT_EQ(e.CountByTag("3"), 2u);
    EXPECT_EQ(e.FindFirstByTag("3"), d);
    world.Frame();
    // "b" and "c" come back after "d" joined the tag, yet they return to their places by age and
    // not to the end of the list.
    b->SetActive(true);
    holder->SetActive(true);
    EXPECT_THAT(NamesOf(e.FindAllByTag("3")), ElementsAre("b", "c", "d", "e"));
    EXPECT_THAT(e.FindAllByTag("NoSuchTag"), IsEmpty());
    EXPECT_EQ(e.FindFirstByTag("NoSuchTag"), nullptr);
}

TEST(Destroy, MarksChildrenTooAndLeavesAtTheEndOfTheFrame) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    Recorder* killer = MakeRecorded(e, log, "Killer");
    Recorder* parent = MakeRecorded(e, log, "Parent");
    Recorder* child = MakeRecorded(e, log, "Child", &parent->Object());
    Recorder* grandchild = MakeRecorded(e, log, "Grandchild", &child->Object());
    MakeRecorded(e, log, "Bystander");
    world.Frame();
    // References are used because they can be asked about an object that is marked or gone, which
    // a plain pointer cannot.
    const ObjectRef parentRef = &parent->Object();
    const ObjectRef grandchildRef = &grandchild->Object();
    const size_t before = e.Objects().size();

    killer->onFrame = [&](Recorder&) {
        if (e.Time().frame != 2) return;
        SceneObject* p = parentRef.Get();
        e.Destroy(p);
        e.Destroy(p);  // twice is harmless
        // Absent at once, though it leaves only at the end of the frame.
        log.Add(std::string("resolves=") + (parentRef.Get() ? "1" : "0") +
                    (grandchildRef.Get() ? "1" : "0") + " found=" + (e.Find("Child") ? "1" : "0"),
                e.Time().frame);
        // Whatever was already marked can be destroyed again safely later in the frame.
        e.Destroy(&grandchild->Object());
    };
    world.Frame();
    // Killer is older than the family, so it marks all three before their frame hooks are due and
    // none of them runs. Bystander still gets its turn. The destruction hooks come after the frame
    // hooks, parent before child.
    EXPECT_THAT(log.LinesWithout({"fixed", "create", "focus(on)"}, 2),
                ElementsAre("Killer.frame", "resolves=00 found=0", "Bystander.frame",
                            "Parent.destroy", "Child.destroy", "Grandchild.destroy"));
    // Parent, Child and Grandchild leave together, though only Parent was passed to Destroy at
    // first.
    EXPECT_EQ(e.Objects().size(), before - 3);
    EXPECT_EQ(e.Find("Parent"), nullptr);

    log.Clear();
    killer->onFrame = nullptr;
    world.Frames(2);
    EXPECT_EQ(log.Count("Parent.destroy") + log.Count("Child.destroy"), 0u) << "left once only";
    // Destroying null must do nothing, and the frame after it must run as usual.
    e.Destroy(nullptr);
    world.Frame();
}

TEST(Destroy, ChildDestroyedAloneLeavesItsParentsChildren) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* parent = e.CreateObject("Parent");
    SceneObject* keep = e.CreateObject("Keep", parent);
    SceneObject* gone = e.CreateObject("Gone", parent);
    e.Destroy(gone);
    // The child list is checked after this frame, once the object has really left. Its sibling
    // must keep its place and its link to the parent.
    world.Frame();
    ASSERT_EQ(parent->ChildCount(), 1u);
    EXPECT_EQ(parent->Children()[0], keep);
    EXPECT_EQ(keep->Parent(), parent);
}

// A burst of objects leaves in one frame (every effect of a payment ends together): what
// stays keeps its order in the child lists and the finds, and what goes is gone from all.
TEST(Destroy, ABurstLeavingTogetherLeavesTheRestInOrder) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* anchor = e.CreateObject("Anchor");
    SceneObject* other = e.CreateObject("Other");
    std::vector<SceneObject*> kept;
    std::vector<ObjectRef> gone;
    for (int i = 0; i < 40; ++i) {
        SceneObject* o = Tagged(e, "Effect" + std::to_string(i % 3), "particle",
                                i % 4 == 0 ? other : anchor);
        if (i % 5 == 0) Tagged(e, "Spark", "particle", o);  // leaves with its parent
        if (i % 2 == 0) {
            gone.push_back(o->Ref());
            e.Destroy(o);
        } else {
            kept.push_back(o);
        }
    }
    // An object whose parent goes in the same batch, and one a leaving hook destroys.
    Recorder* last = MakeRecorded(e, log, "Last", anchor);
    Recorder* leaving = MakeRecorded(e, log, "Leaving");
    world.Frame();
    leaving->onDestroy = [&](Recorder&) { e.Destroy(&last->Object()); };
    e.Destroy(&leaving->Object());
    world.Frame();

    std::vector<SceneObject*> underAnchor, underOther;
    for (SceneObject* o : kept) (o->Parent() == anchor ? underAnchor : underOther).push_back(o);
    EXPECT_EQ(anchor->Children(), underAnchor);
    EXPECT_EQ(other->Children(), underOther);
    std::vector<SceneObject*> effects;
    for (SceneObject* o : e.FindAllByTag("particle")) {
        if (o->Name() != "Spark") effects.push_back(o);
    }
    EXPECT_EQ(effects, kept);
    EXPECT_EQ(e.Find("Effect0"), kept[1]) << "Effect1 is kept[0], Effect0 kept[1]";
    EXPECT_EQ(e.Find("Last"), nullptr);
    EXPECT_EQ(e.Find("Leaving"), nullptr);
    for (const ObjectRef& r : gone) EXPECT_EQ(r.Get(), nullptr);
    for (SceneObject* o : e.FindAllByTag("particle")) {
        if (o->Name() == "Spark") {
            EXPECT_FALSE(o->Parent()->IsDestroyed());
        }
    }
}

TEST(Destroy, MarkedObjectGetsNoFurtherHooksInThatFrame) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* o = e.CreateObject("Self");
    Recorder* first = AddRecorder(o, log, "First");
    AddRecorder(o, log, "Second");
    world.Frame();
    first->onFrame = [&](Recorder& self) {
        // The object is marked while its own hook is running. The hook goes on to its end, since
        // the object leaves only at the end of the frame, but a routine started from here on never
        // gets to log.
        e.Destroy(&self.Object());
        self.StartRoutine(NoteAtEndOfFrame(&log, "routine after destroy"));
    };
    log.Clear();
    world.Frame();
    // Second loses its frame hook because the mark came earlier in the frame. Both components were
    // created, so both get their destruction hook, in component order.
    EXPECT_THAT(log.LinesWithout({"fixed"}),
                ElementsAre("First.frame", "First.destroy", "Second.destroy"));
}

// Objects destroyed by an earlier hook of a pass hear nothing more in it, while the rest of
// the pass goes on in order; an object switched on after such a destruction still gets its
// hook in the same pass, and one destroyed after that switch hears nothing either.
TEST(Destroy, ObjectsDestroyedWithinAPassMissTheRestOfItAndTheRestGoesOn) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    Recorder* a = MakeRecorded(e, log, "A");
    SceneObject* b = e.CreateObject("B");
    AddRecorder(b, log, "B1");
    AddRecorder(b, log, "B2");
    MakeRecorded(e, log, "BChild", b);
    Recorder* c = MakeRecorded(e, log, "C");
    Recorder* d = MakeRecorded(e, log, "D");
    SceneObject* f = e.CreateObject("F");
    AddRecorder(f, log, "F");
    MakeRecorded(e, log, "G");
    world.Frame();
    d->Object().SetActive(false);
    world.Frame();
    a->onFrame = [&](Recorder&) { e.Destroy(b); };
    c->onFrame = [&](Recorder&) { d->Object().SetActive(true); };
    d->onFrame = [&](Recorder&) { e.Destroy(f); };
    log.Clear();
    world.Frame();
    EXPECT_THAT(log.LinesWithout({"fixed"}),
                ElementsAre("A.frame", "C.frame", "D.frame", "G.frame", "B1.destroy",
                            "B2.destroy", "BChild.destroy", "F.destroy"));
}

// Every board object sweeps finished effects each frame; later sweeps in a frame look again
// only at what may have changed. Each case leaves an effect that the first sweep had to keep
// and a later sweep must take, beside one that plays throughout.
TEST(Destroy, EveryEffectSweepTakesWhatAFullSweepWould) {
    struct Case {
        const char* name;
        // Before the first sweep: the object the case is about (or none yet).
        std::function<SceneObject*(Engine&)> before;
        // Between the sweeps: the change; returns the object that must now go.
        std::function<SceneObject*(TestWorld&, SceneObject*)> change;
    };
    auto playing = [](Engine& e, SceneObject* parent = nullptr) {
        SceneObject* o = Tagged(e, "Effect", "particle", parent);
        o->AddComponent<ParticleSystem>()->Play();
        return o;
    };
    auto finished = [](Engine& e, SceneObject* parent = nullptr) {
        SceneObject* o = Tagged(e, "Effect", "particle", parent);
        o->AddComponent<ParticleSystem>();  // never played
        return o;
    };
    const Case cases[] = {
        {"stopped by hand", [&](Engine& e) { return playing(e); },
         [](TestWorld&, SceneObject* o) {
             o->GetComponent<ParticleSystem>()->Stop();
             return o;
         }},
        {"switched on",
         [&](Engine& e) {
             SceneObject* o = finished(e);
             o->SetActive(false);
             return o;
         },
         [](TestWorld&, SceneObject* o) {
             o->SetActive(true);
             return o;
         }},
        {"its parent switched on",
         [&](Engine& e) {
             SceneObject* parent = e.CreateObject("Anchor");
             parent->SetActive(false);
             return finished(e, parent);
         },
         [](TestWorld&, SceneObject* o) {
             o->Parent()->SetActive(true);
             return o;
         }},
        {"moved under an active parent",
         [&](Engine& e) {
             SceneObject* parent = e.CreateObject("Anchor");
             parent->SetActive(false);
             return finished(e, parent);
         },
         [](TestWorld& w, SceneObject* o) {
             o->SetParent(w.engine.CreateObject("Shown"), true);
             return o;
         }},
        {"a newer parent switched on over it",
         [&](Engine& e) {
             SceneObject* o = finished(e);
             o->SetActive(false);
             return o;
         },
         [](TestWorld& w, SceneObject* o) {
             // The parent is newer than every effect swept so far; what it brings in is not.
             SceneObject* parent = w.engine.CreateObject("Newer");
             parent->SetActive(false);
             o->SetParent(parent, true);
             o->SetActive(true);
             w.engine.DestroyStoppedEffects("particle");
             EXPECT_FALSE(o->IsDestroyed()) << "still out of finds";
             parent->SetActive(true);
             return o;
         }},
        {"a newer effect moved under an active parent",
         [](Engine& e) {
             SceneObject* hidden = e.CreateObject("Hidden");
             hidden->SetActive(false);
             return hidden;
         },
         [&](TestWorld& w, SceneObject* hidden) {
             SceneObject* o = finished(w.engine, hidden);
             w.engine.DestroyStoppedEffects("particle");
             EXPECT_FALSE(o->IsDestroyed()) << "still out of finds";
             o->SetParent(w.engine.CreateObject("Shown"), true);
             return o;
         }},
        {"an object newer than every effect retagged after a full sweep",
         [](Engine& e) { return e.CreateObject("Older"); },
         [](TestWorld& w, SceneObject* older) {
             SceneObject* o = w.engine.CreateObject("Plain");
             o->AddComponent<ParticleSystem>();  // never played
             older->SetActive(false);  // the next sweep looks at everything again
             w.engine.DestroyStoppedEffects("particle");
             o->SetTag("particle");
             return o;
         }},
        {"an older object retagged", [](Engine& e) { return e.CreateObject("Plain"); },
         [](TestWorld&, SceneObject* o) {
             o->SetTag("particle");
             return o;
         }},
        {"made after the first sweep", [](Engine&) { return nullptr; },
         [&](TestWorld& w, SceneObject*) { return finished(w.engine); }},
        {"its time ran out",
         [&](Engine& e) {
             SceneObject* o = playing(e);
             o->GetComponent<ParticleSystem>()->duration = 0.01;
             return o;
         },
         [](TestWorld& w, SceneObject* o) {
             w.Frame();
             return o;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        Engine& e = world.engine;
        world.Frame();
        // The tag's list comes and goes with its objects: the case may start without one.
        SceneObject* target = c.before(e);
        e.DestroyStoppedEffects("particle");
        if (target) {
            EXPECT_FALSE(target->IsDestroyed()) << "the first sweep keeps it";
        }
        SceneObject* keeper = playing(e);
        e.DestroyStoppedEffects("particle");
        target = c.change(world, target);
        e.DestroyStoppedEffects("particle");
        EXPECT_TRUE(target->IsDestroyed());
        EXPECT_FALSE(keeper->IsDestroyed());
        EXPECT_EQ(e.CountByTag("particle"), 1u);
    }
}

TEST(ObjectRefs, ReusedSlotNeverResolvesAnOldReference) {
    TestWorld world;
    Engine& e = world.engine;
    std::vector<ObjectRef> old;
    for (int round = 0; round < 50; ++round) {
        SceneObject* o = e.CreateObject("obj" + std::to_string(round));
        ObjectRef ref = o;
        EXPECT_EQ(ref.Get(), o);
        EXPECT_EQ(e.Resolve(ref), o);
        // Each new object is checked against the references of all earlier rounds, 49 of them in
        // the last. An old reference must neither resolve nor compare equal to the new one, even
        // when both name the same slot.
        for (const ObjectRef& stale : old) {
            EXPECT_EQ(stale.Get(), nullptr) << "round " << round;
            EXPECT_FALSE(stale == ref);
        }
        old.push_back(ref);
        e.Destroy(o);
        EXPECT_EQ(ref.Get(), nullptr) << "marked reads as gone";
        EXPECT_FALSE(ref);
        // The object really leaves in this frame, which is what frees its slot for the next round.
        world.Frame();
    }
    // An empty reference can be asked like any other and gives null.
    EXPECT_EQ(ObjectRef().Get(), nullptr);
    EXPECT_TRUE(ObjectRef().IsNull());
    EXPECT_EQ(ObjectRef(nullptr).Get(), nullptr);
}

TEST(ObjectRefs, ComponentLookupThroughARefFollowsTheObject) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* o = e.CreateObject("WithCamera");
    o->AddComponent<Image>();
    ObjectRef ref = o;
    // The lookup goes through the object on every call. It gives null for a component the object
    // lacks, and for one it has as soon as the object is marked.
    EXPECT_EQ(ref.Get<Image>(), o->GetComponent<Image>());
    EXPECT_EQ(ref.Get<Button>(), nullptr);
    EXPECT_EQ(ref->Name(), "WithCamera");
    e.Destroy(o);
    EXPECT_EQ(ref.Get<Image>(), nullptr);
}

// Tag counts are asked every frame and remembered between changes: after any change that
// can move a count (an object made, retagged, switched, reparented, destroyed or gone), the
// answer is a fresh count, whichever string the tag is passed in.
TEST(FindByTag, CountsAnswerAsAFreshCountAfterEveryChange) {
    TestWorld world;
    Engine& e = world.engine;
    // A fixed seed lets a failing step be repeated with the same standard library. Another library
    // may turn the same random numbers into other picks.
    std::mt19937 random(1223);
    // Gives an index from 0 to n - 1, so n must not be zero: n - 1 would wrap round to the largest
    // size.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // "1" is the beginning of "12" and "2" its end, so a match on part of a tag would give wrong
    // counts.
    const std::vector<std::string> tags = {"1", "2", "12", "Bubble"};
    // The two groups are not destroyed during the test, so plain pointers to them stay good. The
    // other objects can go at any step and are held by reference.
    std::vector<SceneObject*> groups = {e.CreateObject("A"), e.CreateObject("B")};
    std::vector<ObjectRef> objects;
    // Counts the slow way, by walking all objects without remembering anything. An object counts
    // if it has the tag, is not marked and is active along with its ancestors.
    auto fresh = [&](const std::string& tag) {
        size_t n = 0;
        for (const SceneObject* o : e.Objects())
            n += o->Tag() == tag && !o->IsDestroyed() && o->ActiveInHierarchy() ? 1 : 0;
        return n;
    };
    std::string reused;  // one buffer holding one tag after another
    for (int step = 0; step < 3000; ++step) {
        // Drops marked objects as well as those already gone, since both resolve to null; the pick
        // below then finds a live object.
        std::erase_if(objects, [](const ObjectRef& r) { return r.Get() == nullptr; });
        // Null while there are no objects, so each case that uses it has to check first.
        SceneObject* o = objects.empty() ? nullptr : objects[pick(objects.size())].Get();
        switch (pick(7)) {
            // Two of the seven picks make an object and only one destroys, so the number of
            // objects tends to grow over the run.
            case 0:
            case 1: {
                SceneObject* made = e.CreateObject("o", pick(2) ? groups[pick(2)] : nullptr);
                made->SetTag(tags[pick(tags.size())]);
                objects.push_back(made->Ref());
                break;
            }
            case 2: if (o) o->SetTag(tags[pick(tags.size())]); break;
            case 3: if (o) o->SetActive(!o->ActiveSelf()); break;
            case 4: groups[pick(2)]->SetActive(!groups[pick(2)]->ActiveSelf()); break;
            case 5: if (o) o->SetParent(pick(2) ? groups[pick(2)] : nullptr); break;
            case 6:
                if (o) e.Destroy(o);
                // A frame follows only about one time in three, so counts are compared both while
                // objects are merely marked and after they have left.
                if (pick(3) == 0) world.Frame();
                break;
        }
        for (const std::string& tag : tags) {
            ASSERT_EQ(e.CountByTag(tag), fresh(tag)) << "step " << step << " tag " << tag;
            // The buffer now holds another tag than a moment ago. Counts remembered by the address
            // of the string instead of its text would answer for the previous tag.
            reused = tag;
            ASSERT_EQ(e.CountByTag(reused), fresh(tag)) << "step " << step << " tag " << tag;
        }
    }
}

// The counts are kept in a few slots picked by where the tag's text lies. More tags than
// there are slots, asked from one array (as the level tags are) and through one buffer that
// holds each in turn, with the board changing between rounds: every answer is a fresh count.
TEST(FindByTag, CountsStayRightWithMoreTagsAskedThanAreKept) {
    TestWorld world;
    Engine& e = world.engine;
    std::vector<std::string> tags(150);
    for (size_t i = 0; i < tags.size(); ++i) tags[i] = std::to_string(i);
    std::vector<SceneObject*> made;
    for (size_t i = 0; i < tags.size(); ++i) {
        for (size_t k = 0; k < i % 4; ++k) made.push_back(Tagged(e, "o", tags[i]));
    }
    auto fresh = [&](const std::string& tag) {
        size_t n = 0;
        for (const SceneObject* o : e.Objects())
            n += o->Tag() == tag && !o->IsDestroyed() && o->ActiveInHierarchy() ? 1 : 0;
        return n;
    };
    std::string buffer;
    for (size_t round = 0; round < 12; ++round) {
        // Each round asks another subset, in another order, so other tags meet in a slot.
        const size_t step = round % 4 + 1;
        for (size_t j = 0; j < tags.size(); j += step) {
            const size_t i = round % 2 ? tags.size() - 1 - j : j;
            ASSERT_EQ(e.CountByTag(tags[i]), fresh(tags[i])) << "round " << round << " tag " << i;
            ASSERT_EQ(e.CountByTag(tags[i]), fresh(tags[i])) << "round " << round << " tag " << i;
            buffer = tags[(i * 7 + round) % tags.size()];
            ASSERT_EQ(e.CountByTag(buffer), fresh(buffer)) << "round " << round << " buffer " << i;
        }
        switch (round % 3) {
            case 0: made[round * 5]->SetActive(false); break;
            case 1: made[round * 5]->SetTag(tags[round]); break;
            case 2: e.Destroy(made[round * 5]); break;
        }
    }
}

TEST(FindByTag, ListsAnswerAsAFreshScanWhileTheyEmptyAndComeBack) {
    // Copies of one template come in runs and leave in bursts: the lists they join are
    // emptied, kept or dropped and made again, over and over, under renames and retags.
    // Names and tags used once or twice (the rare words) leave many lists empty at once.
    TestWorld world;
    Engine& e = world.engine;
    std::mt19937 random(4711);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const std::vector<std::string> words = {"fx", "Fx", "particle", "Lvl"};
    std::vector<std::string> rare;
    for (int i = 0; i < 150; ++i) rare.push_back("w" + std::to_string(i));
    auto someWord = [&]() -> const std::string& {
        return pick(3) ? words[pick(words.size())] : rare[pick(rare.size())];
    };
    // Kept for the whole run, as the game keeps them.
    std::vector<FindMemo> byName, byTag;
    for (const std::string& w : words) {
        byName.emplace_back(FindMemo::Index::Name, w);
        byTag.emplace_back(FindMemo::Index::Tag, w);
    }
    std::vector<SceneObject*> templates;
    for (const std::string& w : words) {
        SceneObject* t = e.CreateTemplate(w);
        t->SetTag(w);
        templates.push_back(t);
    }
    SceneObject* anchor = e.CreateObject("Anchor");
    std::vector<ObjectRef> objects;
    for (int step = 0; step < 2000; ++step) {
        std::erase_if(objects, [](const ObjectRef& r) { return r.Get() == nullptr; });
        SceneObject* o = objects.empty() ? nullptr : objects[pick(objects.size())].Get();
        switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                const SceneObject* t = templates[pick(templates.size())];
                for (size_t n = 1 + pick(4); n > 0; --n) {
                    SceneObject* made = pick(2) ? e.Spawn(t, anchor)
                                                : e.SpawnMoved(t, nullptr, anchor);
                    objects.push_back(made->Ref());
                }
                break;
            }
            case 3: if (o) o->SetTag(someWord()); break;
            case 4: if (o) o->SetName(someWord()); break;
            case 5: templates[pick(templates.size())]->SetName(words[pick(words.size())]); break;
            default: {  // a burst leaves: often every object of one word
                const std::string& w = words[pick(words.size())];
                for (const ObjectRef& r : objects) {
                    SceneObject* x = r.Get();
                    if (x && (x->Tag() == w || pick(4) == 0)) e.Destroy(x);
                }
                world.Frame();
                break;
            }
        }
        for (size_t i = 0; i < words.size() + 2; ++i) {
            const std::string& w = i < words.size() ? words[i] : rare[pick(rare.size())];
            SceneObject* first = nullptr;
            std::vector<SceneObject*> expected;
            for (SceneObject* x : e.Objects()) {
                if (x->IsDestroyed()) continue;
                if (x->Tag() == w) expected.push_back(x);
                if (!first && x->Name() == w) first = x;
            }
            ASSERT_EQ(e.FindAllByTag(w), expected) << "step " << step << " tag " << w;
            ASSERT_EQ(e.FindFirstByTag(w), expected.empty() ? nullptr : expected[0])
                << "step " << step << " tag " << w;
            ASSERT_EQ(e.CountByTag(w), expected.size()) << "step " << step << " tag " << w;
            ASSERT_EQ(e.Find(w), first) << "step " << step << " name " << w;
            if (i < words.size()) {
                ASSERT_EQ(byName[i].First(e), first) << "step " << step << " name " << w;
                ASSERT_EQ(byTag[i].First(e), e.FindFirstByTag(w)) << "step " << step << " tag " << w;
            }
        }
    }
}

}  // namespace
}  // namespace evolve::test
