// Fits the play area to the screen and every text to its control. Where the
// screen holds the window's 657 x 443 the page is laid out as the window is,
// centred; where it does not, the play area is scaled as a whole, or, on a
// narrow upright screen, stacked in one column and scaled to its width. Texts
// that a large font makes too big for their control are shrunk to fit it.
'use strict';

(() => {
    const Twin = {width: 657, height: 443};
    const Column = {width: 305, height: 800};
    // The window's 12-pixel texts are drawn at no less than 9 pixels.
    const SmallestScale = 0.75;
    // The column grows with the screen, up to cells of 80 pixels.
    const LargestColumnScale = 2;
    // The dialog's client area and the caption bar above it.
    const Dialog = {width: 295, height: 110, caption: 22, x: 184, y: 250};

    const root = document.documentElement;
    const form = document.getElementById('Form1');
    const fitted = [
        'Label_R', 'Label_L', 'StartBtn', 'SetBtn',
        'DialogCaption', 'TwoPlayerOpt_0', 'TwoPlayerOpt_1', 'OKBtn',
    ].map((id) => document.getElementById(id)).concat(document.querySelector('#Frame2 legend'));

    // Scales are kept to multiples of 1/1024, rounded down, so that the
    // scaled area never reaches a fraction of a pixel past the screen.
    const floorScale = (scale) => Math.floor(scale * 1024) / 1024;

    function choose(width, height) {
        if (width >= Twin.width && height >= Twin.height) {
            return {stacked: false, scale: 1};
        }
        const whole = floorScale(Math.min(width / Twin.width, height / Twin.height));
        const across = floorScale(width / Twin.width);
        if (height <= width && whole >= SmallestScale) {
            return {stacked: false, scale: whole};
        }
        if (height <= width && across >= SmallestScale) {
            return {stacked: false, scale: Math.min(1, across)}; // scrolled up and down
        }
        return {stacked: true, scale: floorScale(Math.min(LargestColumnScale, width / Column.width))};
    }

    function setPixels(name, value) {
        root.style.setProperty(name, `${value}px`);
    }

    // Where the window's layout fits, the stylesheet alone lays the page out.
    // A media query needs no layout to answer, so the first layout made is
    // the one the page is drawn from. (The width it sees counts a scroll bar,
    // but the window's layout leaves nothing to scroll.)
    const twinFits = matchMedia(`(min-width: ${Twin.width}px) and (min-height: ${Twin.height}px)`);
    const variables = ['--scale', '--left', '--top', '--page-width', '--page-height',
                       '--dialog-scale', '--dialog-left', '--dialog-top'];

    function layOutAsTheWindow() {
        root.classList.remove('stacked');
        for (const name of variables) {
            root.style.removeProperty(name);
        }
    }

    function layOut(width, height) {
        const {stacked, scale} = choose(width, height);
        const size = stacked ? Column : Twin;
        const drawn = {width: size.width * scale, height: size.height * scale};
        const left = Math.max(0, Math.floor((width - drawn.width) / 2));
        const top = Math.max(0, Math.floor((height - drawn.height) / 2));
        root.classList.toggle('stacked', stacked);
        root.style.setProperty('--scale', String(scale));
        setPixels('--left', left);
        setPixels('--top', top);
        setPixels('--page-width', Math.floor(left + drawn.width));
        setPixels('--page-height', Math.ceil(top + drawn.height));

        // The dialog stands where the window puts it while the whole play
        // area is in view; otherwise in the middle of the screen. Either way
        // it lies wholly on the screen.
        const whole = !stacked && top + drawn.height <= height;
        const dialogScale = whole ? scale : floorScale(Math.min(scale,
            (width - 2) / Dialog.width, (height - 2) / (Dialog.height + Dialog.caption)));
        const dialogWidth = Dialog.width * dialogScale;
        const dialogHeight = (Dialog.height + Dialog.caption) * dialogScale;
        const x = whole ? left + Dialog.x * scale : (width - dialogWidth) / 2;
        const y = whole ? top + Dialog.y * scale : (height - dialogHeight) / 2 + Dialog.caption * dialogScale;
        root.style.setProperty('--dialog-scale', String(dialogScale));
        setPixels('--dialog-left', Math.floor(x));
        setPixels('--dialog-top', Math.floor(y));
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

    function layOutPage() {
        if (twinFits.matches) {
            layOutAsTheWindow();
        } else {
            // The screen's size less any scroll bar; one that comes or goes
            // with the new layout changes the size once more.
            const width = root.clientWidth;
            const height = root.clientHeight;
            layOut(width, height);
            if (root.clientWidth !== width || root.clientHeight !== height) {
                layOut(root.clientWidth, root.clientHeight);
            }
        }
    }

    // The texts are first fitted as the page is first drawn, below, once it
    // has been laid out for that frame: measuring them here would lay the
    // page out before its scripts are done, and hold back all that follows.
    layOutPage();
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
