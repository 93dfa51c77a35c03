#!/usr/bin/python3
"""Plays the built game the way a user does, on a private X display.

    test_window.py PATH/TO/zanporu [--keep-shots]

The program runs under Xvfb inside its own D-Bus session, so that its
accessibility tree can be read: that is how the texts of the two labels are
checked. Everything else is judged from screenshots: the cells of both boards
are compared pixel for pixel with the pictures in assets/.

The screenshots of a failing scenario (and the program's output) are left in
./e2e_window/<scenario>/ of the working directory; --keep-shots keeps those of
passing scenarios too.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from window_session import (ALL_CELLS, BUTTON_RECTS, CHOOSE_TARGET, COMPUTER_WINS, DRAW, EMPTY,  # noqa: E402
                            ENEMY_MESSAGE, Failure, HIT, LEFT, MISS, OWN_WARNING, PLACE_SHIPS,
                            PLAYER1_PLACES, PLAYER1_WINS, PLAYER2_PLACES, PLAYER2_WINS,
                            PLAYER_WINS, RESTART_AT, RIGHT, SAME, SETTINGS_AT, SHIP,
                            battle_complaint, check, choose_opponent, click_dialog, counts,
                            describe, expect_boards, main, placements, play, players_counts)


def bare_grids(screen, labels):
    for side in (LEFT, RIGHT):
        if not screen.board_is_blank(side):
            return f"the {side} board is not the bare grid: {describe(screen.board(side))}"
    return None


def check_layout(program):
    """The buttons where the window's design puts them, and both boards bare.

    The labels' places are checked when the program starts, as that is how
    they are told apart.
    """
    buttons = {name: rect for _, name, rect in program.accessibles("push button")}
    for name, rect in BUTTON_RECTS.items():
        check(buttons.get(name) == program.client_rect(rect),
              f"button {name!r} is at {buttons.get(name)}, expected {program.client_rect(rect)}")
    program.wait_for("the boards at start", bare_grids, "start")


def scenario_computer_game(program):
    """A whole game against the computer, from placement to the end message."""
    check_layout(program)
    check(program.labels() == (PLACE_SHIPS, ""), f"labels at start are {program.labels()}")

    program.expect_ignored("a shot before the fleet is placed", [(LEFT, "C3")])

    own_fleet = {}
    placements = [("A1", 1, None), ("D3", 3, None), ("F6", 1, (counts(3, 3), CHOOSE_TARGET))]
    for number, (name, button, labels_after) in enumerate(placements):
        program.click_cell(RIGHT, name, button)
        own_fleet[name] = SHIP
        expect_boards(program, f"ship placed on {name} with button {button}", {}, own_fleet,
                      labels_after or (PLACE_SHIPS, ""), f"place_{name}")
        if number == 0:
            # A placed cell is locked: pressing it again places nothing.
            program.expect_ignored("a second press on a placed ship", [(RIGHT, name)])

    program.expect_ignored("presses on the own board during the battle",
                           [(RIGHT, "D3"), (RIGHT, "B2"), (RIGHT, "F1", 3)])

    fired, left_shown, right_shown = [], {}, {}
    end_texts = (PLAYER_WINS, COMPUTER_WINS, DRAW)
    labels = program.labels()
    for name in ALL_CELLS:
        program.click_cell(LEFT, name)
        fired.append(name)

        def test(screen, shown_labels):
            left, right = screen.board(LEFT), screen.board(RIGHT)
            for cell in fired[:-1]:
                if left[cell] != left_shown[cell]:
                    return f"{cell} of the left board changed from {left_shown[cell]} to {left[cell]}"
            for cell, state in right_shown.items():
                if state in (HIT, MISS) and right[cell] != state:
                    return f"{cell} of the own board changed from {state} to {right[cell]}"
            return battle_complaint(left, right, fired, own_fleet, shown_labels, "shows")

        screen, labels = program.wait_for(f"shot at {name}", test, f"fire_{name}")
        left_shown = screen.board(LEFT)
        right_shown = screen.board(RIGHT)
        if len(fired) == 1:
            program.expect_ignored("a second shot at the same cell", [(LEFT, name)])
        if labels[1] in end_texts:
            break
    else:
        raise Failure(f"every cell was fired at and the game did not end: {labels}")

    enemy_left = 3 - sum(s == HIT for s in left_shown.values())
    own_left = 3 - sum(s == HIT for s in right_shown.values())
    outcome = {(True, False): PLAYER_WINS, (False, True): COMPUTER_WINS, (True, True): DRAW}
    check(outcome.get((enemy_left == 0, own_left == 0)) == labels[1],
          f"{labels[1]!r} with {enemy_left} enemy and {own_left} own ships left")

    # The computer's surviving ships come to light on a loss, and only then.
    revealed = [cell for cell, state in left_shown.items() if state == SHIP]
    check(all(cell not in fired for cell in revealed), f"ships shown on fired cells: {revealed}")
    expected_reveal = enemy_left if labels[1] == COMPUTER_WINS else 0
    check(len(revealed) == expected_reveal,
          f"after {labels[1]!r}, {len(revealed)} enemy ships are shown ({revealed}), "
          f"expected {expected_reveal}")
    check(all(left_shown[cell] == EMPTY for cell in ALL_CELLS
              if cell not in fired and cell not in revealed),
          f"unfired cells of the left board show something: {describe(left_shown)}")

    unfired = [cell for cell in ALL_CELLS if cell not in fired and cell not in revealed]
    presses = [(LEFT, cell) for cell in unfired[:2]] + [(LEFT, fired[0]), (RIGHT, "B2")]
    if revealed:
        presses.append((LEFT, revealed[0]))
    program.expect_ignored("presses after the end of the game", presses)
    program.result = f"「{labels[1]}」 after {len(fired)} shots"


def scenario_restart(program):
    """After a finished game, リスタート clears everything and opens the board again."""
    screen = program.screen("before_restart")
    check(not (screen.board_is_blank(LEFT) and screen.board_is_blank(RIGHT)),
          "nothing on the boards before the restart; the game before it did not get far")
    program.click(*RESTART_AT)

    def blank(screen, labels):
        if labels != (PLACE_SHIPS, ""):
            return f"labels are {labels}"
        return bare_grids(screen, labels)

    program.wait_for("the restart", blank, "restart")
    # Every cell was locked at the end; a press on one must place a ship again.
    program.click_cell(RIGHT, "A1")
    expect_boards(program, "placing on a cell locked in the game before", {}, {"A1": SHIP},
                  (PLACE_SHIPS, ""), "place_after_restart")
    program.expect_ignored("a shot while placing, after the restart", [(LEFT, "A1")])


def scenario_players_player2_wins(program):
    """Two players chosen in the dialog; player 2 sinks player 1's fleet first."""
    # The main window takes no input while the dialog is open.
    program.click(*SETTINGS_AT)
    program.wait_for_window("設定")
    program.expect_ignored("presses on the main window under the dialog",
                           [(RIGHT, "F1"), RESTART_AT, (LEFT, "A1")])
    program.click_screen(*click_dialog("閉じる"))
    program.wait_for_no_window("設定")

    choose_opponent(program, "プレイヤー")
    check(program.labels() == (PLAYER1_PLACES, ""), f"labels after the dialog: {program.labels()}")
    steps = [
        (LEFT, "B2", None, SAME, SAME),  # player 1 places first, on the right
        *placements(PLAYER1_PLACES, "", RIGHT, ["C2", "E5", "A4"], ("", PLAYER2_PLACES)),
        (RIGHT, "B2", None, SAME, SAME),  # the right board is done
        *placements("", PLAYER2_PLACES, LEFT, ["B3", "D4", "F1"], ("", CHOOSE_TARGET)),
        (LEFT, "A1", None, SAME, SAME),  # the right board is fired at first
        (RIGHT, "C2", HIT, players_counts(2, 3), OWN_WARNING[2]),
        (RIGHT, "C2", None, SAME, SAME),
        (RIGHT, "F6", None, SAME, SAME),  # now it is the left board's turn
        (LEFT, "D4", HIT, players_counts(2, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[2]}"),
        (LEFT, "A1", None, SAME, SAME),
        (RIGHT, "F6", MISS, SAME, SAME),
        (LEFT, "A1", MISS, SAME, SAME),
        (RIGHT, "E5", HIT, players_counts(1, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[1]}"),
        (LEFT, "B2", MISS, SAME, SAME),
        # Player 2's ships that were never hit come to light.
        (RIGHT, "A4", HIT, players_counts(0, 2), PLAYER2_WINS,
         {"also": {(LEFT, "B3"): SHIP, (LEFT, "F1"): SHIP}}),
    ]
    play(program, steps)
    program.expect_ignored("presses after the end of the game",
                           [(RIGHT, "B1"), (LEFT, "E5"), (LEFT, "B3"), (RIGHT, "D1")])


def scenario_players_player1_wins(program):
    """Two players chosen again; リスタート keeps them; player 1 wins; the dialog forgets the choice."""
    choose_opponent(program, "プレイヤー")
    steps = [
        *placements(PLAYER1_PLACES, "", RIGHT, ["B2", "D5", "F3"], ("", PLAYER2_PLACES)),
        *placements("", PLAYER2_PLACES, LEFT, ["A6", "C3", "E1"], ("", CHOOSE_TARGET)),
        (RIGHT, "A1", MISS, SAME, SAME),
        (LEFT, "A6", HIT, players_counts(3, 2), ENEMY_MESSAGE[2]),
        (RIGHT, "B2", HIT, players_counts(2, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[2]}"),
        (LEFT, "B2", MISS, SAME, SAME),
    ]
    play(program, steps)

    # A restart keeps two-player play.
    program.click(*RESTART_AT)
    expect_boards(program, "the restart", {}, {}, (PLAYER1_PLACES, ""), "restart")
    steps = [
        *placements(PLAYER1_PLACES, "", RIGHT, ["B2", "D5", "F3"], ("", PLAYER2_PLACES)),
        *placements("", PLAYER2_PLACES, LEFT, ["A6", "C3", "E1"], ("", CHOOSE_TARGET)),
        (RIGHT, "D5", HIT, players_counts(2, 3), OWN_WARNING[2]),
        (LEFT, "A6", HIT, players_counts(2, 2), f"{ENEMY_MESSAGE[2]}\n{OWN_WARNING[2]}"),
        (RIGHT, "C1", MISS, SAME, SAME),
        (LEFT, "C3", HIT, players_counts(2, 1), f"{ENEMY_MESSAGE[1]}\n{OWN_WARNING[2]}"),
        (RIGHT, "B2", HIT, players_counts(1, 1), f"{ENEMY_MESSAGE[1]}\n{OWN_WARNING[1]}"),
        (LEFT, "E1", HIT, players_counts(1, 0), PLAYER1_WINS),
    ]
    play(program, steps)
    # Nothing comes to light: player 1's F3 stays hidden.
    program.expect_ignored("presses after the end of the game",
                           [(RIGHT, "F3"), (LEFT, "F6"), (RIGHT, "A1")])

    # The dialog forgets the choice: closing it at once starts a computer game.
    choose_opponent(program, "コンピュータ")
    expect_boards(program, "the game after the dialog", {}, {}, (PLACE_SHIPS, ""), "computer_again")
    steps = [(RIGHT, "A1", SHIP, SAME, SAME), (RIGHT, "B1", SHIP, SAME, SAME),
             (RIGHT, "C1", SHIP, counts(3, 3), CHOOSE_TARGET)]
    play(program, steps)


# The scenarios in order; those in one group share one run of the program.
GROUPS = [
    [("computer_game", scenario_computer_game), ("restart", scenario_restart)],
    [("players_player2_wins", scenario_players_player2_wins),
     ("players_player1_wins", scenario_players_player1_wins)],
]


if __name__ == "__main__":
    sys.exit(main(GROUPS, __file__, "e2e_window", __doc__))
