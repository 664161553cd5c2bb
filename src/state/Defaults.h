#pragma once

namespace evolve {

class PreferenceStore;

// Fills in the first-launch values of every key that has none; keys that exist (0 and ""
// included) are never touched. Does not flush the store.
void WriteFirstLaunchDefaults(PreferenceStore& store);

}  // namespace evolve
