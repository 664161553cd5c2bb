// A name or tag looked up many times a frame answers as a fresh find does, whatever changed
// in between, in whichever engine it is asked of.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/FindMemo.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

TEST(FindMemo, AnswersAsAFreshFindAfterEveryChange) {
    TestWorld world;
    Engine& e = world.engine;
    std::mt19937 random(1207);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const std::vector<std::string> words = {"CpsText", "particlesParentPool1", "MainCamera", "x"};
    // Kept for the whole run, as the game keeps them: asked after every change.
    std::vector<FindMemo> byName, byTag;
    for (const std::string& w : words) {
        byName.emplace_back(FindMemo::Index::Name, w);
        byTag.emplace_back(FindMemo::Index::Tag, w);
    }
    SceneObject* tmpl = e.CreateTemplate("CpsText");
    tmpl->SetTag("MainCamera");
    std::vector<SceneObject*> parents = {e.CreateObject("A"), e.CreateObject("B")};
    std::vector<ObjectRef> objects;
    for (int step = 0; step < 3000; ++step) {
        std::erase_if(objects, [](const ObjectRef& r) { return r.Get() == nullptr; });
        SceneObject* o = objects.empty() ? nullptr : objects[pick(objects.size())].Get();
        SceneObject* parent = parents[pick(parents.size())];
        switch (pick(10)) {
            case 0:  // comes in under a name and a tag of the words (or none of them)
            case 1: {
                SceneObject* made = e.CreateObject(words[pick(words.size())],
                                                   pick(2) ? parent : nullptr);
                made->SetTag(words[pick(words.size())]);
                objects.push_back(made->Ref());
                break;
            }
            case 2: objects.push_back(e.Spawn(tmpl, pick(2) ? parent : nullptr)->Ref()); break;
            case 3: if (o) o->SetName(words[pick(words.size())]); break;
            case 4: if (o) o->SetTag(words[pick(words.size())]); break;
            case 5: if (o) o->SetActive(!o->ActiveSelf()); break;
            case 6: parent->SetActive(!parent->ActiveSelf()); break;
            case 7: if (o) o->SetParent(pick(3) ? parent : nullptr); break;
            case 8: if (o) e.Destroy(o); break;  // reads as gone at once, leaves at the frame's end
            default: {  // a burst leaves: often every object of one word, and their lists go
                const std::string& w = words[pick(words.size())];
                for (const ObjectRef& r : objects) {
                    SceneObject* x = r.Get();
                    if (x && (x->Name() == w || pick(4) == 0)) e.Destroy(x);
                }
                world.Frame();
                break;
            }
        }
        for (size_t i = 0; i < words.size(); ++i) {
            ASSERT_EQ(byName[i].First(e), e.Find(words[i])) << "step " << step << " " << words[i];
            ASSERT_EQ(byTag[i].First(e), e.FindFirstByTag(words[i]))
                << "step " << step << " tag " << words[i];
        }
    }
}

TEST(FindMemo, AnswersForTheEngineItIsAskedOf) {
    const FindMemo memo(FindMemo::Index::Name, "CpsText");
    auto first = std::make_unique<TestWorld>();
    TestWorld second;
    SceneObject* inFirst = first->engine.CreateObject("CpsText");
    EXPECT_EQ(memo.First(first->engine), inFirst);
    second.engine.CreateObject("Other");
    EXPECT_EQ(memo.First(second.engine), nullptr);  // the same list count, another engine
    SceneObject* inSecond = second.engine.CreateObject("CpsText");
    EXPECT_EQ(memo.First(second.engine), inSecond);
    EXPECT_EQ(memo.First(first->engine), inFirst);
    // An engine made where a gone one was is another engine all the same.
    first.reset();
    first = std::make_unique<TestWorld>();
    EXPECT_EQ(memo.First(first->engine), nullptr);
    SceneObject* again = first->engine.CreateObject("CpsText");
    EXPECT_EQ(memo.First(first->engine), again);
}

}  // namespace
}  // namespace evolve::test
