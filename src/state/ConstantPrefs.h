#pragma once

#include "engine/Component.h"

namespace evolve {

// Sits in the loading scene; it has no behaviour and touches no key.
class ConstantPrefs : public Component {
    EVOLVE_COMPONENT(ConstantPrefs)
public:
    void OnCreate() override {}
    void OnFrame() override {}
};

}  // namespace evolve
