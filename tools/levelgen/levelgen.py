#!/usr/bin/env python3
"""Makes data/levels.json, the puzzle levels the devserver ships.

Each board is a compact honeycomb blob cut into connected pieces, so every level has a
solution by construction (the puzzle tests check it again with their own solver). The pieces
are stored where they lie in the tray below the board: the game puts piece j's group at
x = (j - 1) * R / n, y = -60 (R = 45, the right edge of the puzzle camera), and the cells'
coordinates place each piece in its own spot of the tray, one to three lines of up to three.

Cells use (row, k) with k = 2 * column - (row odd): x = 7.5 * k, y = -4.25 * row. Neighbours
are (row +-2, k) and (row +-1, k +-1).

    python3 tools/levelgen/levelgen.py > data/levels.json
"""
import json
import random
import sys

HALF_WIDTH = 45.0  # the camera's right edge R
PIECE_ROW_Y = -60.0
TRAY_LEFT, TRAY_RIGHT = -43.0, 43.0
TRAY_TOP, TRAY_BOTTOM = -56.0, -131.0
LINE_GAP = 3.0
MAX_K, MAX_ROW = 4, 11  # board x within +-30, rows 0 .. 11
MAX_PIECE_K_SPAN, MAX_PIECE_ROW_SPAN = 2, 3

NAMES = [
    "First Steps", "Side by Side", "Three Friends", "Little Hive", "Corner Stone",
    "Honey Drop", "Garden Path", "Bee Line", "Tumbling Tiles", "Half Moon",
    "Crossroads", "Busy Hive", "Queen's Court", "Twisting River", "Wax Works",
    "Mosaic", "Beehive Tower", "Grand Comb", "Royal Jelly", "The Great Hive",
]
# (pieces, cells) per level: from two pieces on a tiny board to nine on a large one.
PLAN = [(2, 5), (2, 6), (3, 7), (3, 9), (3, 10), (4, 12), (4, 13), (4, 15), (5, 17),
        (5, 18), (5, 20), (6, 21), (6, 23), (6, 25), (7, 27), (7, 28), (8, 31), (8, 33),
        (9, 35), (9, 37)]


def neighbours(cell):
    r, k = cell
    return [(r - 2, k), (r + 2, k), (r - 1, k - 1), (r - 1, k + 1), (r + 1, k - 1), (r + 1, k + 1)]


def inside(cell):
    r, k = cell
    return 0 <= r <= MAX_ROW and -MAX_K <= k <= MAX_K and (k - r) % 2 == 0


def grow_board(rng, size):
    board = {(5, 1)}
    while len(board) < size:
        frontier = {n for c in board for n in neighbours(c) if inside(n) and n not in board}
        # Cells touching more of the board first: compact, round shapes with a few bays.
        best = max(sum(n in board for n in neighbours(f)) for f in frontier)
        choices = [f for f in frontier if sum(n in board for n in neighbours(f)) >= best - 1]
        board.add(rng.choice(choices))
    return board


def shift(cells, dr, dk):
    assert (dk - dr) % 2 == 0
    return {(r + dr, k + dk) for r, k in cells}


def centre_board(board):
    rmin = min(r for r, _ in board)
    kmin, kmax = min(k for _, k in board), max(k for _, k in board)
    dr = -rmin
    dk = -round((kmin + kmax) / 2)
    if (dk - dr) % 2:
        dk += 1 if (kmin + kmax) / 2 + dk < 0 else -1
    out = shift(board, dr, dk)
    return out if all(inside(c) for c in out) else None


def span(cells):
    rs = [r for r, _ in cells]
    ks = [k for _, k in cells]
    return max(rs) - min(rs), max(ks) - min(ks)


def partition(rng, board, n):
    cells = sorted(board)
    seeds = [rng.choice(cells)]
    while len(seeds) < n:
        # Farthest from the seeds so far, for pieces of similar size.
        def far(c):
            return min(abs(c[0] - s[0]) * 0.57 + abs(c[1] - s[1]) for s in seeds)
        seeds.append(max((c for c in cells if c not in seeds), key=lambda c: (far(c), rng.random())))
    owner = {s: i for i, s in enumerate(seeds)}
    pieces = [{s} for s in seeds]
    while len(owner) < len(board):
        order = sorted(range(n), key=lambda i: (len(pieces[i]), rng.random()))
        for i in order:
            grow = [c for p in pieces[i] for c in neighbours(p) if c in board and c not in owner]
            if grow:
                c = rng.choice(grow)
                owner[c] = i
                pieces[i].add(c)
                break
        else:
            return None
    for p in pieces:
        dr, dk = span(p)
        if not 2 <= len(p) <= 6 or dk > MAX_PIECE_K_SPAN or dr > MAX_PIECE_ROW_SPAN:
            return None
    return pieces


def height(p):
    return span(p)[0] * 4.25 + 8.5


def lay_out_tray(pieces):
    """Moves every piece (by a lattice step, so its shape stays) to its own tray spot."""
    n = len(pieces)
    per_line = 3
    placed = []
    top = TRAY_TOP
    for start in range(0, n, per_line):
        line = list(range(start, min(n, start + per_line)))
        slot = (TRAY_RIGHT - TRAY_LEFT) / len(line)
        for idx, j in enumerate(line):
            p = pieces[j]
            gx = (j - 1) * HALF_WIDTH / n
            want_x = TRAY_LEFT + slot * (idx + 0.5) - gx
            rmin = min(r for r, _ in p)
            kmin, kmax = min(k for _, k in p), max(k for _, k in p)
            # The piece's top edge (4.25 above its first row) at the line's top.
            row0 = max(0, round((PIECE_ROW_Y + 4.25 - top) / 4.25))
            dr = row0 - rmin
            dk = round(want_x / 7.5 - (kmin + kmax) / 2)
            if (dk - dr) % 2:
                dk += 1 if want_x / 7.5 - (kmin + kmax) / 2 - dk > 0 else -1
            placed.append((j, shift(p, dr, dk), gx))
        top -= max(height(pieces[j]) for j in line) + LINE_GAP
    placed.sort()
    # Check: inside the tray and apart from each other.
    boxes = []
    for j, p, gx in placed:
        xs = [gx + 7.5 * k for _, k in p]
        ys = [PIECE_ROW_Y - 4.25 * r for r, _ in p]
        box = (min(xs) - 5, max(xs) + 5, min(ys) - 4.25, max(ys) + 4.25)
        if box[0] < TRAY_LEFT - 1 or box[1] > TRAY_RIGHT + 1 or box[2] < TRAY_BOTTOM:
            return None
        for b in boxes:
            if box[0] < b[1] and b[0] < box[1] and box[2] < b[3] and b[2] < box[3]:
                return None
        boxes.append(box)
    return [p for _, p, _ in placed]


def cells_json(cells):
    out = []
    for r, k in sorted(cells):
        out.append({"row": r, "column": (k + (r % 2)) // 2})
    return out


def make_level(rng, number, n, size):
    while True:
        board = centre_board(grow_board(rng, size))
        if board is None:
            continue
        pieces = partition(rng, board, n)
        if pieces is None:
            continue
        tray = lay_out_tray(pieces)
        if tray is None:
            continue
        return {
            "id": NAMES[number - 1],
            "level": number,
            "puzzle": {"indices": cells_json(board)},
            "pieces": [{"indices": cells_json(p)} for p in tray],
        }


def main():
    rng = random.Random(20261223)
    levels = [make_level(rng, i + 1, n, size) for i, (n, size) in enumerate(PLAN)]
    # One level per line: small, and a diff shows which level changed.
    lines = [json.dumps(level, separators=(",", ":")) for level in levels]
    sys.stdout.write("[\n" + ",\n".join(lines) + "\n]\n")


if __name__ == "__main__":
    main()
