#pragma once

namespace evolve {

class PreferenceStore;

// Fills in the first-launch values of every key that has none; keys that exist (0 and ""
// included) are never touched. Does not flush the store.
void WriteFirstLaunchDefaults(PreferenceStore& store);

// A "maxLevel" no play can leave (0, below -1, or text that is no number) would lock the
// unlocks for good, since each unlock waits for the stored value to equal the merged level.
// It becomes the highest level on the stored board, at least 1 (never -1: that would set
// "diamonds" back to 1 at the next bubble), with one log line. Does not flush the store.
void RepairMaxLevel(PreferenceStore& store);

}  // namespace evolve
