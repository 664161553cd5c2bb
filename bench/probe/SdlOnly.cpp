// The yardstick for the whole-process start: a program that links SDL2 and nothing else,
// starts its event subsystem and quits. The game's exec-to-first-frame is measured against it.
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return 1;
    SDL_PumpEvents();
    SDL_Quit();
    return 0;
}
