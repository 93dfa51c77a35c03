// The page's language, chosen once as it loads from the browser's languages,
// the way the game chooses on a desktop: the first of them that the page
// speaks wins, Japanese being its own; with none of them, English. A browser
// started under the C locale names it as its language ("C", which WebKitGTK
// reports for C.UTF-8): the locale of no language, which means Japanese, as
// in the window.
// PageCatalogs, which the build puts before this script, holds each
// catalog's translations of the page's own texts, keyed by the Japanese.
const PageLanguage = (() => {
    const japanese = 'ja';
    const fallback = 'en';
    const languages = [japanese, ...Object.keys(PageCatalogs)];

    // "en-US", "en_US" and "en_US.UTF-8" alike become "en_US", the way
    // catalogs are named; failing that name, the language alone ("en"), and
    // so on leftwards.
    function choose(wanted) {
        for (const tag of wanted) {
            const name = tag.split(/[.@]/)[0];
            if (name === 'C' || name === 'POSIX') {
                return japanese;
            }
            const parts = name.split(/[-_]/);
            while (parts.length > 0) {
                const name = parts.join('_');
                if (languages.includes(name)) {
                    return name;
                }
                parts.pop();
            }
        }
        return languages.includes(fallback) ? fallback : japanese;
    }

    const chosen = choose(navigator.languages ?? [navigator.language]);
    const catalog = PageCatalogs[chosen] ?? {};

    // A text of the page in its language. The build fills what a catalog
    // lacks with English; one English lacks too stays Japanese.
    function tr(text) {
        return Object.hasOwn(catalog, text) ? catalog[text] : text;
    }

    // Every text of the markup, as tools/update_pot.py takes them: element
    // texts and the attributes a person reads or hears.
    // Runs of white space count as one blank, as the template has them.
    function translated(text) {
        const key = text.split(/\s+/).filter(Boolean).join(' ');
        return key && Object.hasOwn(catalog, key) ? catalog[key] : null;
    }

    function translate(root) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
            const text = translated(node.data);
            if (text !== null) {
                node.data = node.data.replace(node.data.trim(), text);
            }
        }
        const named = '[alt], [title], [aria-label], [placeholder], meta[name="description"]';
        for (const element of root.querySelectorAll(named)) {
            for (const name of ['alt', 'title', 'aria-label', 'placeholder', 'content']) {
                const value = element.getAttribute(name);
                const text = value === null ? null : translated(value);
                if (text !== null) {
                    element.setAttribute(name, text);
                }
            }
        }
    }

    document.documentElement.lang = chosen.replace('_', '-');
    // Japanese, the markup's own language, has nothing to translate.
    if (Object.keys(catalog).length > 0) {
        translate(document.documentElement);
        // A <template>'s texts lie outside the document, each in a fragment of its own.
        for (const template of document.querySelectorAll('template')) {
            translate(template.content);
        }
    }
    // The game's own texts come from its catalogs compiled into the module.
    return {name: chosen, number: languages.indexOf(chosen), tr};
})();
const tr = PageLanguage.tr;
