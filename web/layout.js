// Fits the play area to the screen and every text to its control. Where the
// screen holds the window's 657 x 443 the page is laid out as the window is,
// centred, and scaled up on a large screen; a short screen on its side gets
// both boards side by side under the texts, and a narrow upright one the
// board that takes presses across its width, the other one smaller above it.
// Texts that a large font makes too big for their control are shrunk to fit.
'use strict';

(() => {
    const Twin = {width: 657, height: 443};
    // A board of a phone's arrangement, in the window's pixels: its picture
    // (266 x 267, its grid's 40-pixel pitch, with the letters and numbers in
    // the margin above and left) on a square.
    const Board = {width: 267, height: 267};
    const Banner = {width: 152};
    // The dialog's client area and the caption bar above it.
    const Dialog = {width: 295, height: 110, caption: 22, x: 184, y: 250};
    // On an upright phone the board that takes presses is as wide as the
    // screen (cells of 47 pixels at 320); the other one, beside the counts
    // and buttons, has cells of no less than 20 pixels. Neither grows past
    // cells of 82 pixels.
    const OtherBoardScale = Math.ceil(20 / 41 * Board.height) / Board.height;
    const LargestBoardScale = 2;
    // Between the parts of an arrangement and round its edge.
    const Gap = 6;
    // Two lines of the 12-pixel texts, and a button of the window.
    const LabelHeight = 34;
    const Button = {width: 81, height: 33};
    // The widths the longest message and the longest count or prompt need
    // at 12 pixels, in either language.
    const MessageWidth = 215;
    const CountWidth = 140;
    // The counts and the two buttons beside each other.
    const PanelWidth = 2 * Button.width + Gap;
    // How far the screen's size may move from the one its arrangement was
    // picked at, in pixels, before another may be picked: a browser's
    // toolbars come and go by some 60 pixels during a game, and the game
    // keeps its arrangement.
    const Hysteresis = 90;

    const root = document.documentElement;
    const banner = document.getElementById('Image1');
    const form = document.getElementById('Form1');
    const boards = {left: document.getElementById('Picture1'), right: document.getElementById('Picture2')};
    const fitted = [
        'Label_R', 'Label_L', 'StartBtn', 'SetBtn',
        'DialogCaption', 'TwoPlayerOpt_0', 'TwoPlayerOpt_1', 'OKBtn',
    ].map((id) => document.getElementById(id)).concat(document.querySelector('#Frame2 legend'));
    const placed = ['Picture1', 'Picture2', 'Label_R', 'Label_L', 'StartBtn', 'SetBtn']
        .map((id) => document.getElementById(id));

    // Scales are kept to multiples of 1/1024, rounded down, so that the
    // scaled area never reaches a fraction of a pixel past the screen.
    const floorScale = (scale) => Math.floor(scale * 1024) / 1024;
    // A board of a phone's arrangement is drawn whole pixels wide and high,
    // its picture's last pixels on the screen's last ones of the board.
    const boardScale = (scale) => Math.floor(scale * Board.height + 1e-9) / Board.height;

    // The arrangements: the window's twin, the two boards side by side under
    // a strip of texts and buttons for a short screen lying on its side, and
    // for an upright screen narrower than the window the board that takes
    // presses across the screen's width under the other one, drawn smaller
    // beside the texts and buttons.
    function freshArrangement(width, height) {
        if (width >= Twin.width && height >= Twin.height) {
            return 'twin';
        }
        if (width >= height) {
            return 'side';
        }
        return width >= Twin.width ? 'twin' : 'column';
    }

    // The arrangement in use is kept while the screen keeps its orientation
    // and its size stays near the one it was picked at (toolbars coming and
    // going); a turn of the screen or a larger change picks afresh.
    let arrangement = null;
    let pickedAt = null;

    function choose(width, height) {
        const kept = arrangement !== null && pickedAt !== null &&
            (width >= height) === (pickedAt.width >= pickedAt.height) &&
            Math.abs(width - pickedAt.width) <= Hysteresis && Math.abs(height - pickedAt.height) <= Hysteresis;
        if (!kept) {
            arrangement = freshArrangement(width, height);
            pickedAt = {width, height};
        }
        return arrangement;
    }

    // The twin at the window's size where that fits; scaled down as a whole
    // where it does not; scaled up to fill a large screen: one two fifths as
    // large again as the window (an upright one a tenth as large again),
    // growing quickly but smoothly to the full size.
    const GrowsFrom = {lying: 1.4, upright: 1.1};

    function twinScale(width, height) {
        const fill = Math.min(width / Twin.width, height / Twin.height);
        if (fill < 1) {
            return floorScale(fill);
        }
        const from = height > width ? GrowsFrom.upright : GrowsFrom.lying;
        return floorScale(Math.min(fill, Math.max(1, 1 + 6 * (fill - from))));
    }

    function setPixels(name, value) {
        root.style.setProperty(name, `${value}px`);
    }

    // Where the window's layout fits at its own size, the stylesheet alone
    // lays the page out. A media query needs no layout to answer, so the
    // first layout made is the one the page is drawn from. (The width it sees
    // counts a scroll bar, but the window's layout leaves nothing to scroll.)
    const twinFits = matchMedia(`(min-width: ${Twin.width}px) and (min-height: ${Twin.height}px)`);
    // The screens where the twin is drawn larger than the window.
    const twinGrows = matchMedia(
        `(min-width: ${Twin.width * GrowsFrom.lying}px) and (min-height: ${Twin.height * GrowsFrom.lying}px), ` +
        `(orientation: portrait) and (min-width: ${Twin.width * GrowsFrom.upright}px)`);
    const variables = ['--scale', '--left', '--top', '--page-width', '--page-height',
                       '--dialog-scale', '--dialog-left', '--dialog-top'];
    const arrangements = ['side', 'column'];

    function clearPlaces() {
        for (const board of Object.values(boards)) {
            board.classList.remove('sharp');
        }
        for (const element of placed) {
            for (const name of ['--x', '--y', '--w', '--h', '--s']) {
                element.style.removeProperty(name);
            }
        }
    }

    function layOutAsTheWindow() {
        root.classList.remove(...arrangements, 'dense');
        banner.sizes = `${Banner.width}px`;
        for (const name of variables) {
            root.style.removeProperty(name);
        }
        clearPlaces();
    }

    // The dialog stands where the window puts it while the whole play area
    // is in view in the window's layout; otherwise in the middle of the
    // screen, no larger than the window's. Either way it lies wholly on the
    // screen.
    function placeDialog(width, height, atWindow) {
        const dialogScale = atWindow ? atWindow.scale : floorScale(Math.min(1,
            (width - 2) / Dialog.width, (height - 2) / (Dialog.height + Dialog.caption)));
        const dialogWidth = Dialog.width * dialogScale;
        const dialogHeight = (Dialog.height + Dialog.caption) * dialogScale;
        const x = atWindow ? atWindow.left + Dialog.x * atWindow.scale : (width - dialogWidth) / 2;
        const y = atWindow ? atWindow.top + Dialog.y * atWindow.scale :
            (height - dialogHeight) / 2 + Dialog.caption * dialogScale;
        root.style.setProperty('--dialog-scale', String(dialogScale));
        setPixels('--dialog-left', Math.floor(x));
        setPixels('--dialog-top', Math.floor(y));
    }

    function layOutTwin(width, height) {
        const scale = twinScale(width, height);
        const drawn = {width: Twin.width * scale, height: Twin.height * scale};
        const left = Math.max(0, Math.floor((width - drawn.width) / 2));
        const top = Math.max(0, Math.floor((height - drawn.height) / 2));
        root.classList.remove(...arrangements);
        // Drawn larger than the window, the pictures come at twice the density.
        root.classList.toggle('dense', scale > 1);
        // The banner by the size it is drawn at.
        banner.sizes = `${Math.ceil(Banner.width * Math.max(1, scale))}px`;
        clearPlaces();
        root.style.setProperty('--scale', String(scale));
        setPixels('--left', left);
        setPixels('--top', top);
        setPixels('--page-width', Math.floor(left + drawn.width));
        setPixels('--page-height', Math.ceil(top + drawn.height));
        placeDialog(width, height, top + drawn.height <= height ? {scale, left, top} : null);
    }

    // Places a control of the arrangement, in the screen's whole pixels: a
    // board by its corner and scale, the others by their box.
    function place(id, box) {
        const element = document.getElementById(id);
        if ('s' in box) {
            // Where the screen has at least three pixels for four of the
            // picture drawn at twice the density, its thin grey lines are
            // kept sharp rather than blurred below legibility by Firefox's
            // smoothing; smaller, they would lose pixels.
            element.classList.toggle('sharp', box.s * devicePixelRatio >= 1.5);
        }
        for (const [name, value] of Object.entries(box)) {
            element.style.setProperty(`--${name}`, name === 's' ? String(value) : `${Math.round(value)}px`);
        }
    }

    // Both boards side by side at one scale, the left board on the left as
    // in the window, under one strip: the message over the left board, the
    // counts over the right one, the buttons between them; the message gets
    // the room it needs first.
    function sideBySide(width, height) {
        // On a narrow screen the buttons go under the texts, which would
        // otherwise be shrunk past reading.
        const oneRow = width - 2 * Gap - 2 * Button.width - 4 * Gap >= 0.75 * (MessageWidth + CountWidth);
        const stripHeight = oneRow ? LabelHeight : LabelHeight + Gap + Button.height;
        const scale = boardScale(Math.min(LargestBoardScale, (width - 3 * Gap) / (2 * Board.width),
            (height - stripHeight - 3 * Gap) / Board.height));
        const boardWidth = Board.width * scale;
        const across = 2 * boardWidth + Gap;
        const strip = Math.min(width - 2 * Gap,
            Math.max(across, 2 * Button.width + 4 * Gap + MessageWidth + CountWidth));
        const down = stripHeight + Gap + Board.height * scale;
        const left = (width - across) / 2;
        const stripLeft = (width - strip) / 2;
        const top = Math.floor((height - down) / 2);
        const labels = oneRow ? strip - 2 * Button.width - 4 * Gap : strip - Gap;
        const message = Math.max(labels / 2, Math.min(MessageWidth, labels - CountWidth));
        const buttonLeft = oneRow ? stripLeft + message + Gap : (width - 2 * Button.width - Gap) / 2;
        const buttonTop = oneRow ? top + (LabelHeight - Button.height) / 2 : top + LabelHeight + Gap;
        place('Label_L', {x: stripLeft, y: top, w: message, h: LabelHeight});
        place('StartBtn', {x: buttonLeft, y: buttonTop, w: Button.width, h: Button.height});
        place('SetBtn', {x: buttonLeft + Button.width + Gap, y: buttonTop, w: Button.width, h: Button.height});
        place('Label_R', {x: stripLeft + strip - (labels - message), y: top, w: labels - message, h: LabelHeight});
        place('Picture1', {x: left, y: top + stripHeight + Gap, s: scale});
        place('Picture2', {x: left + boardWidth + Gap, y: top + stripHeight + Gap, s: scale});
    }

    // The board that takes presses now: 'left', 'right', or null while
    // neither or both do (the end of a game), when the last one is kept.
    // The game marks a cell that takes no press as disabled.
    let pressed = 'right';

    function boardTakingPresses() {
        const open = Object.entries(boards).filter(([, board]) =>
            board.querySelector('.cell[aria-disabled="false"]') !== null).map(([name]) => name);
        return open.length === 1 ? open[0] : null;
    }

    // The board that takes presses across the screen at the bottom, where
    // the thumb is; over it the message across the screen, and over that the
    // other board, smaller, beside the counts and the buttons.
    function column(width, height) {
        const other = pressed === 'left' ? 'right' : 'left';
        const panel = LabelHeight + Gap + Button.height;
        const widest = Math.min(LargestBoardScale, (width - 2 * Gap) / Board.width);
        const besidePanel = (width - PanelWidth - 3 * Gap) / Board.width;
        const underWidest = (height - LabelHeight - 4 * Gap - Board.height * widest) / Board.height;
        const small = boardScale(Math.max(Math.min(OtherBoardScale, besidePanel),
            Math.min(besidePanel, 0.6 * widest, underWidest)));
        const row = Math.max(panel, Board.height * small);
        const large = boardScale(Math.min(widest, (height - row - LabelHeight - 4 * Gap) / Board.height));
        const down = row + LabelHeight + 2 * Gap + Board.height * large;
        const top = Math.max(Gap, Math.floor((height - down) / 2));
        const panelLeft = 2 * Gap + Board.width * small;
        const panelWidth = width - Gap - panelLeft;
        const panelTop = top + (row - panel) / 2;
        const button = Math.min(Button.width, (panelWidth - Gap) / 2);
        place(boards[other].id, {x: Gap, y: top + (row - Board.height * small) / 2, s: small});
        place('Label_R', {x: panelLeft, y: panelTop, w: panelWidth, h: LabelHeight});
        place('StartBtn', {x: panelLeft, y: panelTop + LabelHeight + Gap, w: button, h: Button.height});
        place('SetBtn', {x: panelLeft + button + Gap, y: panelTop + LabelHeight + Gap, w: button, h: Button.height});
        place('Label_L', {x: Gap, y: top + row + Gap, w: width - 2 * Gap, h: LabelHeight});
        place(boards[pressed].id, {x: Math.floor((width - Board.width * large) / 2),
            y: top + row + LabelHeight + 2 * Gap, s: large});
    }

    function layOutFitted(arrangement, width, height) {
        root.classList.remove(...arrangements.filter((name) => name !== arrangement));
        root.classList.add(arrangement, 'dense');
        for (const name of ['--scale', '--left', '--top']) {
            root.style.removeProperty(name);
        }
        setPixels('--page-width', width);
        setPixels('--page-height', height);
        if (arrangement === 'side') {
            sideBySide(width, height);
        } else {
            column(width, height);
        }
        placeDialog(width, height, null);
    }

    const boxOf = (element) => ({
        left: element.offsetLeft, top: element.offsetTop,
        right: element.offsetLeft + element.offsetWidth, bottom: element.offsetTop + element.offsetHeight,
    });

    // Where the control shows its text, in its own pixels: its inside, less
    // what the controls after it on the play area cover, so that Label_R,
    // which reaches under the buttons, keeps its text left of them.
    function roomOf(element, style) {
        const room = {
            width: element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
            height: element.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
        };
        const own = boxOf(element);
        const later = element.parentElement === form ? element.nextElementSibling : null;
        for (let other = later; other !== null; other = other.nextElementSibling) {
            const box = boxOf(other);
            if (other.offsetWidth === 0 || other.classList.contains('unseen') || box.left >= own.right ||
                box.right <= own.left || box.top >= own.bottom || box.bottom <= own.top) {
                continue;
            }
            if (box.left > own.left) {
                room.width = Math.min(room.width, box.left - own.left - element.clientLeft);
            } else if (box.top > own.top) {
                room.height = Math.min(room.height, box.top - own.top - element.clientTop);
            }
        }
        return room;
    }

    // A text too large for its control is drawn smaller, the whole control
    // scaled about its corner so that it keeps its place and size on the
    // screen while its content is laid out in a box as much larger.
    function fit(element) {
        // The dialog's texts while it is closed: laid out once it opens.
        if (element.offsetParent === null && element.style.length === 0) {
            return;
        }
        if (element.style.length > 0) {
            for (const property of ['width', 'height', 'transform']) {
                element.style.removeProperty(property);
            }
        }
        const range = document.createRange();
        range.selectNodeContents(element);
        const text = range.getBoundingClientRect();
        const box = element.getBoundingClientRect();
        if (text.width === 0 || element.offsetWidth === 0) {
            return;
        }
        // Across, the text as drawn, brought back to the page's pixels from
        // whatever scales the area; down, its lines at their line height.
        const scale = box.width / element.offsetWidth;
        const style = getComputedStyle(element);
        const room = roomOf(element, style);
        const lines = new Set([...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE)
            .flatMap((node) => {
                const words = document.createRange();
                words.selectNodeContents(node);
                return [...words.getClientRects()].map((line) => Math.round(line.bottom / scale));
            })).size;
        const height = lines * parseFloat(style.lineHeight);
        const shrink = Math.min(1, room.width / (text.width / scale), room.height / height);
        // A line height of 16.0008 pixels fits a room of 16.
        if (shrink < 0.999) {
            const factor = floorScale(shrink * 0.98);
            // A frame's caption keeps its box, which sets where the frame's
            // border runs: its text simply starts at its corner.
            if (element.tagName !== 'LEGEND') {
                element.style.setProperty('width', `${element.offsetWidth / factor}px`);
                element.style.setProperty('height', `${element.offsetHeight / factor}px`);
            }
            element.style.setProperty('transform', `scale(${factor})`);
            element.style.setProperty('transform-origin', '0 0');
        }
    }

    function fitTexts() {
        for (const element of fitted) {
            fit(element);
        }
    }

    function layOut(width, height) {
        if (choose(width, height) !== 'twin') {
            layOutFitted(arrangement, width, height);
        } else if (width >= Twin.width && height >= Twin.height && twinScale(width, height) === 1) {
            layOutAsTheWindow();
        } else {
            layOutTwin(width, height);
        }
    }

    // As the page starts, a media query tells whether the window's layout
    // fits at its own size without laying the page out; after a change of
    // size, Firefox answers it only as the next frame is drawn, so from then
    // on the page measures the screen.
    function layOutPage(starting = false) {
        if (starting && twinFits.matches && !twinGrows.matches && choose(innerWidth, innerHeight) === 'twin') {
            layOutAsTheWindow();
        } else {
            // The screen's whole size, without the scroll bars the layout
            // made for the last size may have brought; then less any scroll
            // bar the new layout brings, which changes the size once more.
            // The connection area of a game against another device, while
            // it is shown, takes a strip at the top.
            root.style.setProperty('overflow', 'hidden');
            const reserved = parseFloat(getComputedStyle(root).getPropertyValue('--reserved')) || 0;
            const width = root.clientWidth;
            const height = root.clientHeight;
            root.style.removeProperty('overflow');
            layOut(width, height - reserved);
            if (root.clientWidth !== width || root.clientHeight !== height) {
                layOut(root.clientWidth, root.clientHeight - reserved);
            }
        }
    }

    // The texts are first fitted as the page is first drawn, below, once it
    // has been laid out for that frame: measuring them here would lay the
    // page out before its scripts are done, and hold back all that follows.
    pressed = boardTakingPresses() ?? pressed;
    layOutPage(true);
    window.addEventListener('resize', () => {
        layOutPage();
        fitTexts();
    });
    // The labels' texts change with the game; the dialog's texts are laid
    // out once it opens.
    const labels = new MutationObserver((changes) => {
        for (const element of new Set(changes.map((change) => change.target.nodeType === Node.ELEMENT_NODE ?
            change.target : change.target.parentElement))) {
            fit(element);
        }
    });
    for (const id of ['Label_R', 'Label_L']) {
        labels.observe(document.getElementById(id), {childList: true, characterData: true, subtree: true});
    }
    new MutationObserver(fitTexts).observe(document.getElementById('Dialog'), {attributeFilter: ['open']});
    // Which board takes presses changes with the game: the upright
    // arrangement draws that one large, before the next frame.
    new MutationObserver(() => {
        const now = boardTakingPresses();
        if (now !== null && now !== pressed) {
            pressed = now;
            if (arrangement === 'column') {
                layOutPage();
                fitTexts();
            }
        }
    }).observe(form, {attributeFilter: ['aria-disabled'], subtree: true});
    // The first frame, and after it the reader's font size, a text zoom or
    // added spacing: all change the size of a sample text as the browser
    // sees it, after laying the page out and before drawing it.
    const sample = document.createElement('span');
    sample.textContent = 'A1 MW';
    sample.setAttribute('aria-hidden', 'true');
    sample.className = 'unseen';
    sample.style.setProperty('width', 'auto');
    sample.style.setProperty('height', 'auto');
    form.append(sample);
    let sampleSize = null;
    new ResizeObserver(([{contentRect}]) => {
        const size = `${contentRect.width} ${contentRect.height}`;
        if (size !== sampleSize) {
            sampleSize = size;
            fitTexts();
        }
    }).observe(sample);
    // A font that arrives late.
    document.fonts?.addEventListener('loadingdone', fitTexts);
})();
