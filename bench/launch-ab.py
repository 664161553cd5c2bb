#!/usr/bin/env python3
"""The whole-process start of two or more game builds side by side, against the SDL2-only program.

    bench/launch-ab.py RUNS SDL_ONLY LABEL=EVOLVE [LABEL=EVOLVE ...]

Each round runs the SDL2-only program and then every build once, a later launch each (its own
data folder, left by a first launch before the rounds), so that the machine's changes of speed
fall on all of them alike. The figure is what BM_WholeProcessLaterLaunchToFirstFrame times:
exec to the first byte of the snapshot after the first frame (`frames 1`, `dump -`); the
SDL2-only program's to its exit. Prints the median, the quartiles, the median CPU time of the
whole process and the multiple of the SDL2-only program. Pin it to one core with taskset to
leave the scheduler fewer choices, or to two, so that the reader of the first byte never
waits for the game to give up the core:

    taskset -c 5,6 bench/launch-ab.py 100 build/bench/bench/sdl-only-start \\
        before=/tmp/evolve-before now=build/bench/evolve
"""
import os
import shutil
import statistics
import sys
import tempfile
import time


def run(args):
    """Wall ms from the spawn to the first byte on stdout (to the exit if none), CPU ms."""
    out_r, out_w = os.pipe()
    start = time.monotonic_ns()
    pid = os.posix_spawn(args[0], args, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, out_w, 1),
                                       (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_CLOSE, out_r)])
    os.close(out_w)
    first = os.read(out_r, 1)
    seen = time.monotonic_ns()
    while os.read(out_r, 65536):
        pass
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    end = time.monotonic_ns()
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"{args[0]} did not run to a clean end")
    wall = (seen if first else end) - start
    return wall / 1e6, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    runs, sdl_only = int(sys.argv[1]), sys.argv[2]
    builds = [a.split("=", 1) for a in sys.argv[3:]]
    work = tempfile.mkdtemp(prefix="evolve-launch-ab-")
    try:
        script = os.path.join(work, "one-frame.script")
        with open(script, "w") as f:
            f.write("frames 1\ndump -\n")
        commands = [("sdl-only", [sdl_only])]
        for label, binary in builds:
            command = [binary, "--headless", "--script", script,
                       "--data-dir", os.path.join(work, label)]
            run(command)  # the first launch, whose store the later ones find
            commands.append((label, command))
        walls = {label: [] for label, _ in commands}
        cpus = {label: [] for label, _ in commands}
        for _ in range(runs):
            for label, command in commands:
                wall, cpu = run(command)
                walls[label].append(wall)
                cpus[label].append(cpu)
        base = statistics.median(walls["sdl-only"])
        for label, _ in commands:
            q1, median, q3 = statistics.quantiles(walls[label], n=4)
            print(f"{label:10s} {median:6.2f} ms ({median / base:.2f}x)  quartiles {q1:.2f}-{q3:.2f}"
                  f"  cpu {statistics.median(cpus[label]):.2f} ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
