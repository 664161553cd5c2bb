/*
 * Walks the engine's current state once and builds a JSON tree from it: frame and scene data
 * first, then one entry per live object, then the preferences. Components add keys to their
 * object's entry only when present, so a reader has to test for a key before using it. The engine
 * is only read. Keys come out in alphabetical order, not in the order they are set here, because
 * nlohmann's json sorts its objects.
 */
#include "engine/Snapshot.h"

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

using nlohmann::json;

json Vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }
json Col(Color c) { return json::array({c.r, c.g, c.b, c.a}); }

}  // namespace

std::string Snapshot(const Engine& engine) {
    json root;
    root["frame"] = engine.Time().frame;
    root["time"] = engine.Time().time;
    root["scene"] = {{"name", engine.ActiveScene().name},
                     {"buildIndex", engine.ActiveScene().buildIndex}};
    Camera* cam = engine.MainCamera();
    root["camera"] = cam ? Vec(cam->Object().Position()) : json(nullptr);
    json objects = json::array();
    for (const SceneObject* o : engine.Objects()) {
        // A destroyed object can still stand in the engine's list; it is no longer part of the
        // scene state.
        if (o->IsDestroyed()) continue;
        json j;
        j["id"] = o->CreationId();
        j["name"] = o->Name();
        j["tag"] = o->Tag();
        j["active"] = o->ActiveInHierarchy();
        j["parent"] = o->Parent() ? json(o->Parent()->Name()) : json(nullptr);
        j["position"] = Vec(o->Position());
        j["localPosition"] = Vec(o->LocalPosition());
        j["localScale"] = Vec(o->LocalScale());
        json comps = json::object();
        // Keyed by type name, so components of one type share an entry and the last one's enabled
        // state stands.
        for (const auto& c : o->Components()) comps[c->TypeName()] = c->Enabled();
        j["components"] = comps;
        // Sprite renderer, image and raw image write the same "sprite" and "color" keys. On an
        // object with several of them the later block wins.
        if (const auto* sr = o->GetComponent<SpriteRenderer>()) {
            j["sprite"] = sr->sprite;
            j["color"] = Col(sr->color);
        }
        if (const auto* img = o->GetComponent<Image>()) {
            j["sprite"] = img->sprite;
            j["color"] = Col(img->color);
            j["fill"] = img->Fill();
        }
        if (const auto* raw = o->GetComponent<RawImage>()) {
            j["sprite"] = raw->texture;  // a picture made at run time (a promoted game's)
            j["color"] = Col(raw->color);
        }
        if (const auto* t = o->GetComponent<Text>()) {
            j["text"] = t->GetText();
            // An image's colour keeps the "color" key; the text's colour is written only when
            // there is no Image.
            if (!o->GetComponent<Image>()) j["color"] = Col(t->GetColor());
        }
        if (const auto* b = o->GetComponent<Button>()) {
            j["buttonEnabled"] = b->Enabled();
            j["interactable"] = b->interactable;
        }
        if (const auto* a = o->GetComponent<AudioSource>())
            j["audio"] = {{"clip", a->clip.name}, {"playing", a->IsPlaying()}};
        objects.push_back(std::move(j));
    }
    root["objects"] = std::move(objects);
    json prefs = json::object();
    for (const auto& [key, value] : engine.Prefs().Entries()) {
        // A value is either an int32_t or a string; std::get throws on a third type, so a new one
        // needs its own branch here.
        if (const int32_t* i = std::get_if<int32_t>(&value))
            prefs[key] = *i;
        else
            prefs[key] = std::get<std::string>(value);
    }
    root["prefs"] = std::move(prefs);
    // Peers and players can put any bytes into texts: never fail on them.
    return root.dump(1, ' ', false, json::error_handler_t::replace);
}

}  // namespace evolve
