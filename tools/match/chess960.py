"""Chess960 start positions by their number (0-959; 518 is the standard one)."""

KNIGHT_PLACES = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def start_rank(number):
    """The back rank of start position number, white's letters from the a-file on."""
    rank = [None] * 8
    number, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    rank[2 * dark] = "B"
    number, queen = divmod(number, 6)
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[queen]] = "Q"
    empty = [f for f in range(8) if rank[f] is None]
    for k in KNIGHT_PLACES[number]:
        rank[empty[k]] = "N"
    for letter, f in zip("RKR", [f for f in range(8) if rank[f] is None]):
        rank[f] = letter
    return "".join(rank)


def start_fen(number):
    """The FEN of start position number, castling in X-FEN (KQkq)."""
    back = start_rank(number)
    return f"{back.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{back} w KQkq - 0 1"
