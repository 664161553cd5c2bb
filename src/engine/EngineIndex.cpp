// The object index: finds by name and tag, the tag counts, and the effect sweep over it.
#include <algorithm>
#include <cstddef>

#include "engine/Engine.h"
#include "engine/ParticleSystem.h"

namespace evolve {

std::vector<SceneObject*>& Engine::IndexList(Index& index, const std::string& key) {
    // Copies come in runs of one template (a burst of effects, a board filled at start): the
    // last list each index handed out is remembered while no list has come or gone, since a
    // list's node stays put until it goes.
    ListMemo& memo = &index == &byName_ ? nameMemo_ : tagMemo_;
    if (memo.list && memo.lists == indexListsChanged_ && memo.key == key) return *memo.list;
    return IndexListFound(index, key, memo);
}

std::vector<SceneObject*>& Engine::IndexListFound(Index& index, const std::string& key,
                                                  ListMemo& memo) {
    auto [at, made] = index.try_emplace(key);
    auto& list = at->second;
    if (made) {
        ++indexListsChanged_;
    } else if (list.empty()) {
        --emptyLists_;  // a kept list in use again
    }
    memo.key = key;
    memo.list = &list;
    memo.lists = indexListsChanged_;
    return list;
}

void Engine::IndexAdd(Index& index, const std::string& key, SceneObject* o) {
    ++membersVersion_;
    auto& list = IndexList(index, key);
    // Keep creation order even for objects renamed or retagged later (a new one goes last).
    if (list.empty() || list.back()->creationId_ < o->creationId_) {
        list.push_back(o);
        return;
    }
    auto it = std::upper_bound(list.begin(), list.end(), o, [](SceneObject* a, SceneObject* b) {
        return a->creationId_ < b->creationId_;
    });
    list.insert(it, o);
}

void Engine::IndexNew(SceneObject* o, Spares* kin) {
    // A kept copy set back goes where its template's last copy went, without looking its
    // name and tag up: it is the newest object, so it goes last in both lists.
    if (kin && kin->names && kin->lists == indexListsChanged_ && kin->keys == templateKeys_) {
        for (std::vector<SceneObject*>* list : {kin->names, kin->tags}) {
            ++membersVersion_;
            if (list->empty()) --emptyLists_;  // a kept list in use again
            list->push_back(o);
        }
        return;
    }
    IndexAdd(byName_, o->name_, o);
    IndexAdd(byTag_, o->tag_, o);
    if (!kin) return;
    kin->names = nameMemo_.list;  // the lists just handed out
    kin->tags = tagMemo_.list;
    kin->lists = indexListsChanged_;
    kin->keys = templateKeys_;
}

void Engine::IndexRemove(Index& index, const std::string& key, SceneObject* o) {
    ++membersVersion_;
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& list = it->second;
    // Kept in creation order (IndexAdd): a burst of effects leaving at once would otherwise
    // search the whole list for each one.
    auto pos = std::lower_bound(list.begin(), list.end(), o, [](SceneObject* a, SceneObject* b) {
        return a->creationId_ < b->creationId_;
    });
    if (pos == list.end() || *pos != o) return;
    list.erase(pos);
    if (list.empty()) KeptEmpty();
}

void Engine::KeptEmpty() {
    // An emptied list stays in its index with its room: the effects of a burst leave
    // together and the next burst fills the same list again, where dropping it would make
    // the node anew and grow the list from nothing. To every find an empty list answers as
    // no list does. Names used once (renamed objects) must not pile up empty lists: past a
    // few dozen, the empty ones go, and that counts as lists gone.
    if (++emptyLists_ <= kEmptyListsKept) return;
    for (Index* index : {&byName_, &byTag_}) {
        std::erase_if(*index, [](const auto& entry) { return entry.second.empty(); });
    }
    emptyLists_ = 0;
    ++indexListsChanged_;
}

void Engine::IndexRemoveLeaving(Index& index, const std::vector<SceneObject*>& batch,
                                std::string SceneObject::*key) {
    // One pass over each list the batch touches: one erase per object would move a list's
    // tail once for every effect of a burst that ends together.
    std::vector<Index::iterator> lists;
    for (const SceneObject* o : batch) {
        if (o->template_) continue;
        auto it = index.find(o->*key);
        if (it != index.end() && (lists.empty() || lists.back() != it)) lists.push_back(it);
    }
    std::sort(lists.begin(), lists.end(),
              [](const Index::iterator& a, const Index::iterator& b) { return &*a < &*b; });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    ++membersVersion_;
    size_t emptied = 0;
    for (const Index::iterator& it : lists) {
        if (std::erase_if(it->second, [](const SceneObject* o) { return o->purging_; }) > 0 &&
            it->second.empty())
            ++emptied;
    }
    // Counted once every list has been walked: dropping empty lists frees nodes.
    for (; emptied > 0; --emptied) KeptEmpty();
}

bool Engine::NewerThanSweep(const SceneObject& o) const {
    if (o.creationId_ <= effectSweep_.checked) return false;
    for (const SceneObject* child : o.children_) {
        if (!NewerThanSweep(*child)) return false;
    }
    return true;
}

void Engine::FindableChanged(const SceneObject& o) {
    // The effect sweep looks again at everything newer than what it last checked: a change
    // to an object that new (and to everything below it) is seen without a full sweep. A
    // fresh effect moved under its anchor is such a change.
    if (NewerThanSweep(o)) return;
    ++findableVersion_;
}

void Engine::Renamed(SceneObject* o, const std::string& oldName) {
    if (o->template_) {
        ++templateKeys_;
        return;
    }
    IndexRemove(byName_, oldName, o);
    IndexAdd(byName_, o->name_, o);
}

void Engine::Retagged(SceneObject* o, const std::string& oldTag) {
    if (o->template_) {
        ++templateKeys_;
        return;
    }
    FindableChanged(*o);
    IndexRemove(byTag_, oldTag, o);
    IndexAdd(byTag_, o->tag_, o);
}

SceneObject* Engine::Find(const char* nameText, size_t length) const {
    const std::string_view name(nameText, length);
    auto it = byName_.find(name);
    return FirstFindable(it == byName_.end() ? nullptr : &it->second);
}

std::vector<SceneObject*> Engine::FindAllByTag(const char* tagText, size_t length) const {
    const std::string_view tag(tagText, length);
    std::vector<SceneObject*> out;
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return out;
    out.reserve(it->second.size());
    for (SceneObject* o : it->second) {
        if (!o->destroyed_ && o->ActiveInHierarchy()) out.push_back(o);
    }
    return out;
}

SceneObject* Engine::FindFirstByTag(const char* tagText, size_t length) const {
    const std::string_view tag(tagText, length);
    auto it = byTag_.find(tag);
    return FirstFindable(it == byTag_.end() ? nullptr : &it->second);
}

size_t Engine::CountByTag(const char* tagText, size_t length) const {
    const std::string_view tag(tagText, length);
    // Callers mostly pass the same strings, LevelTag's among them: the string's address picks
    // where its answer is kept. Neighbours in an array of strings lie sizeof(std::string)
    // apart (32 bytes in libstdc++, 12 in the browser's libc++): counted in those steps and
    // spread by a multiplicative hash, a run of them never shares a slot, and the next slots
    // take a string that lands where one of them is.
    const uint64_t at =
        reinterpret_cast<uintptr_t>(tag.data()) / sizeof(std::string) + tag.size();
    const size_t first = size_t((at * 0x9e3779b97f4a7c15ull) >> kCountMemoShift);
    CountMemo* spare = nullptr;
    uint64_t spareRank = 0;
    for (size_t i = 0; i < kCountProbes; ++i) {
        CountMemo& memo = countMemos_[(first + i) % kCountMemos];
        const bool current =
            memo.members == membersVersion_ && memo.hierarchy == hierarchyVersion_;
        if (current && memo.tag == tag) return memo.count;
        // Out-of-date answers (and empty slots) give way first, then the oldest.
        const uint64_t rank = current ? memo.filled : 0;
        if (!spare || rank < spareRank) {
            spare = &memo;
            spareRank = rank;
        }
    }
    return CountAndKeep(tagText, length, *spare);
}

size_t Engine::CountAndKeep(const char* tagText, size_t length, CountMemo& into) const {
    const std::string_view tag(tagText, length);
    size_t n = 0;
    if (auto it = byTag_.find(tag); it != byTag_.end()) {
        for (SceneObject* o : it->second) n += (!o->destroyed_ && o->ActiveInHierarchy()) ? 1 : 0;
    }
    into.tag.assign(tag);
    into.members = membersVersion_;
    into.hierarchy = hierarchyVersion_;
    into.count = n;
    into.filled = ++countFills_;
    return n;
}

void Engine::SweepStoppedEffects(const char* tagText, size_t length) {
    const std::string_view tag(tagText, length);
    EffectSweep& last = effectSweep_;
    const bool sameTag = last.tag == tag;
    // The tag's list (or its absence) is remembered while no list has come or gone: a
    // list's node stays put until it goes.
    const std::vector<SceneObject*>* list = nullptr;
    if (sameTag && last.listsChanged == indexListsChanged_) {
        list = last.list;
    } else {
        auto it = byTag_.find(tag);
        list = it == byTag_.end() ? nullptr : &it->second;
    }
    // Within one game time an effect found playing stays playing unless someone stops it,
    // and an object left out (inactive) stays out unless something brings it in: then only
    // objects newer than the last sweep need a look.
    const bool current = last.frame == time_.frame && last.time == time_.time &&
                         last.findable == findableVersion_ && last.stops == effectStops_ && sameTag;
    uint64_t checked = 0;
    if (list && !list->empty()) {
        auto from = list->begin();
        if (current) {
            if (list->back()->creationId_ <= last.checked) return;  // nothing new
            // Within a burst the list has only grown since: where the last sweep ended is
            // still where the newer members begin (the list keeps creation order), and a
            // search would read a dozen members that left the cache long ago.
            const size_t seen = last.seen;
            if (seen > 0 && seen < list->size() && (*list)[seen - 1]->creationId_ == last.checked)
                from = list->begin() + std::ptrdiff_t(seen);
            else
                from = std::upper_bound(
                    list->begin(), list->end(), last.checked,
                    [](uint64_t id, const SceneObject* o) { return id < o->creationId_; });
        }
        // Destroying only marks: the list stays as it is while it is walked.
        for (auto i = from; i != list->end(); ++i) {
            SceneObject* o = *i;
            if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
            const auto* ps = o->GetComponent<ParticleSystem>();
            if (!ps || !ps->IsPlaying()) MarkDestroyed(o);
        }
        checked = list->back()->creationId_;
    }
    if (!sameTag) last.tag = std::string(tag);
    last.frame = time_.frame;
    last.time = time_.time;
    last.findable = findableVersion_;
    last.stops = effectStops_;
    last.checked = checked;
    last.seen = list ? list->size() : 0;
    last.list = list;
    last.listsChanged = indexListsChanged_;
    last.members = membersVersion_;
}

}  // namespace evolve
