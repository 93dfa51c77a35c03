// What the page must show after each move, worked out from the rules alone:
// the two labels and each cell's picture and lock. The test tells it each
// move; against the computer it also tells it what the page revealed of the
// computer's hidden fleet (whether a shot hit, where the reply landed). The
// labels are those of texts.mjs, Japanese unless given English.
import {Expected, counts} from './texts.mjs';

const Cells = 36;

export class Referee {
    constructor(twoPlayers, texts = Expected) {
        this.twoPlayers = twoPlayers;
        this.texts = texts;
        this.newGame();
    }

    newGame() {
        this.player = 3; // ships left on the right board
        this.enemy = 3;  // ships left on the left board
        this.inBattle = false;
        this.toPlace = 3;
        this.turn = 1;   // two players: 1 right board due, 2 left board, 0 over
        this.over = false;
        this.label = {L: '', R: this.twoPlayers ? this.texts.Player1Places : this.texts.PlaceShips};
        this.picture = {left: Array(Cells).fill('none'), right: Array(Cells).fill('none')};
        this.locked = {left: Array(Cells).fill(false), right: Array(Cells).fill(false)};
        this.ships = {left: new Set(), right: new Set()};
        // Against the computer: the left board's unhit ships shown at a loss.
        this.revealed = false;
    }

    // What a press on a cell does now: 'place', 'fire' or null. A locked cell
    // swallows it.
    action(board, index) {
        if (this.over || this.locked[board][index]) {
            return null;
        }
        if (!this.twoPlayers) {
            if (board === 'left') {
                return this.inBattle ? 'fire' : null;
            }
            return this.inBattle ? null : 'place';
        }
        const due = this.turn === 1 ? 'right' : 'left';
        if (board !== due) {
            return null;
        }
        return this.inBattle ? 'fire' : 'place';
    }

    place(board, index) {
        this.locked[board][index] = true;
        this.picture[board][index] = 'ship';
        this.ships[board].add(index);
        if (--this.toPlace > 0) {
            return;
        }
        if (!this.twoPlayers) {
            this.locked.right.fill(true);
            this.refresh();
            this.label.L = this.texts.ChooseTarget;
            this.inBattle = true;
        } else if (board === 'right') {
            this.blank(board);
            this.label.L = this.texts.Player2Places;
            this.label.R = '';
            this.toPlace = 3;
            this.turn = 2;
        } else {
            this.blank(board);
            this.label.R = '';
            this.label.L = this.texts.ChooseTarget;
            this.inBattle = true;
            this.turn = 1;
        }
    }

    // A shot; `hit` says whether it struck a ship (the referee knows every
    // ship but the computer's).
    fire(board, index, hit = this.ships[board].has(index)) {
        this.locked[board][index] = true;
        this.picture[board][index] = hit ? 'hit' : 'miss';
        if (hit) {
            this.ships[board].delete(index);
            if (board === 'left') {
                --this.enemy;
            } else {
                --this.player;
            }
            this.refresh();
        }
        if (this.twoPlayers && this.turn !== 0) {
            this.turn = board === 'left' ? 1 : 2;
        }
    }

    refresh() {
        let enemyMessage = false;
        this.label.R = counts(this.twoPlayers, this.player, this.enemy, this.texts);
        if (this.enemy === 0) {
            this.label.L = this.twoPlayers ? this.texts.Player1Wins : this.texts.PlayerWins;
            this.end();
        } else if (this.enemy === 1 || this.enemy === 2) {
            this.label.L = this.enemy === 1 ? this.texts.EnemyOneLeft : this.texts.EnemyOneSunk;
            enemyMessage = true;
        }
        if (this.player === 0) {
            this.label.L = this.twoPlayers ? this.texts.Player2Wins : this.texts.ComputerWins;
            this.end();
            if (this.enemy === 0) {
                this.label.L = this.texts.Draw;
            } else {
                this.shukei();
            }
            return;
        }
        if (!this.inBattle || this.player === 3) {
            return;
        }
        const warning = this.player === 1 ? this.texts.OwnOneLeft : this.texts.OwnOneLost;
        this.label.L = enemyMessage ? `${this.label.L}\n${warning}` : warning;
    }

    end() {
        this.inBattle = false;
        if (this.twoPlayers) {
            this.turn = 0;
        }
        // Against the computer one reply shot may still follow the winning one.
        this.over = true;
    }

    shukei() {
        for (const index of this.ships.left) {
            this.picture.left[index] = 'ship';
        }
        this.revealed = true;
    }

    blank(board) {
        this.picture[board].fill('none');
        this.locked[board].fill(false);
    }
}
