"""A finished game of the match as PGN text."""

import datetime


def pgn(game, setup, event):
    white, black = (("A", "B") if game.a_white else ("B", "A"))
    tags = [("Event", event), ("Site", "?"), ("Date", datetime.date.today().strftime("%Y.%m.%d")),
            ("Round", str(game.number)), ("White", setup.names[white]),
            ("Black", setup.names[black]), ("Result", game.result),
            ("TimeControl", f"{setup.base_ms / 1000:g}+{setup.inc_ms / 1000:g}"),
            ("Opening", game.opening_name), ("PlyCount", str(len(game.moves))),
            ("Termination", game.reason)]
    if game.start_fen:
        tags += [("Variant", "Chess960"), ("SetUp", "1"), ("FEN", game.start_fen)]
    head = "".join(f'[{k} "{v}"]\n' for k, v in tags)
    words = []
    for i, move in enumerate(game.sans):
        if i % 2 == 0:
            words.append(f"{i // 2 + 1}.")
        words.append(move)
    words += ["{" + game.reason + "}", game.result]
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > 79:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    lines.append(line)
    return head + "\n" + "\n".join(lines) + "\n\n"
