// The page's language, chosen once as it loads from the browser's languages,
// the way the game chooses on a desktop: the first of them that the page
// speaks wins, Japanese being its own; with none of them, English.
// PageCatalogs, which the build puts before this script, holds each
// catalog's translations of the page's own texts, keyed by the Japanese.
const PageLanguage = (() => {
    const japanese = 'ja';
    const fallback = 'en';
    const languages = [japanese, ...Object.keys(PageCatalogs)];

    // "en-US" and "en_US" alike become "en_US", the way catalogs are named;
    // failing that name, the language alone ("en"), and so on leftwards.
    function choose(wanted) {
        for (const tag of wanted) {
            const parts = tag.split(/[-_]/);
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

    // A text of the page in its language; one the catalog lacks stays Japanese.
    function tr(text) {
        return catalog[text] ?? text;
    }

    // Every text of the markup, as tools/update_pot.py takes them: element
    // texts and the attributes a person reads or hears.
    function translate(root) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
            const text = node.data.split(/\s+/).filter(Boolean).join(' ');
            if (text && text in catalog) {
                node.data = node.data.replace(node.data.trim(), catalog[text]);
            }
        }
        for (const element of root.querySelectorAll('[alt], [title], [aria-label], [placeholder], meta[name="description"]')) {
            for (const name of ['alt', 'title', 'aria-label', 'placeholder', 'content']) {
                const value = element.getAttribute(name);
                if (value !== null && value in catalog) {
                    element.setAttribute(name, catalog[value]);
                }
            }
        }
    }

    document.documentElement.lang = chosen.replace('_', '-');
    translate(document.documentElement);
    // The game's own texts come from its catalogs compiled into the module.
    return {name: chosen, number: languages.indexOf(chosen), tr};
})();
const tr = PageLanguage.tr;
