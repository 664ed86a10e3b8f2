// Builds the page's documents into one folder, laid out exactly as the plug-in serves them:
//
//   index.html                              the page shell (copied; "__CORVANEVER__" is left for the server)
//   pillow-loop.mp4                         the logo pill's video (copied)
//   compiled/Sequencer.js                   src/components/Sequencer.jsx, bundled
//   compiled/VariantD.js                    src/components/MainView.jsx, bundled (the page global VariantD)
//   compiled/app.js                         src/components/app.jsx, bundled
//   vendor/react.production.min.js          React 18.3.1, production UMD build (global React)
//   vendor/react-dom.production.min.js      ReactDOM 18.3.1, production UMD build (global ReactDOM)
//   fonts/fonts.css                         @font-face rules for "JetBrains Mono" and "Space Grotesk"
//   fonts/<family>-latin-<weight>-normal.woff2   weights 400, 500, 600, 700, Latin subset
//   fonts/<family>-OFL.txt                  the fonts' licences, which travel with them
//
// The page scripts are classic scripts: each entry is bundled on its own (it may import other
// modules under src/) into an IIFE with the classic JSX transform; React and ReactDOM are the
// page globals loaded before them, never imported. Their text is kept ASCII (other characters
// as escapes), because they are served without a charset and must not depend on one.
//
// Usage: node build.mjs [outdir] [--modules <node_modules folder>]
//   outdir defaults to ./dist; the modules folder defaults to ./node_modules (the CMake build
//   installs its own copy in the build tree).

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const pageEntries = [
    { source: 'src/components/Sequencer.jsx', output: 'compiled/Sequencer.js' },
    { source: 'src/components/MainView.jsx', output: 'compiled/VariantD.js' },
    { source: 'src/components/app.jsx', output: 'compiled/app.js' },
];

export const copiedDocuments = ['index.html', 'pillow-loop.mp4'];

export const vendorDocuments = [
    { module: 'react/umd/react.production.min.js', output: 'vendor/react.production.min.js' },
    { module: 'react-dom/umd/react-dom.production.min.js', output: 'vendor/react-dom.production.min.js' },
];

const fontWeights = [400, 500, 600, 700];
export const fontFamilies = [
    { family: 'JetBrains Mono', package: '@fontsource/jetbrains-mono', stem: 'jetbrains-mono', licence: 'JetBrainsMono-OFL.txt' },
    { family: 'Space Grotesk', package: '@fontsource/space-grotesk', stem: 'space-grotesk', licence: 'SpaceGrotesk-OFL.txt' },
];

// The unicode range of the Latin subset, as the font packages cut it.
const latinRange = 'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, '
    + 'U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';

function fail(message) {
    console.error(`build.mjs: ${message}`);
    process.exit(1);
}

function parseArgs(argv) {
    let outDir = path.join(here, 'dist');
    let modulesDir = path.join(here, 'node_modules');
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--modules') {
            if (i + 1 >= argv.length) fail('--modules needs a folder');
            modulesDir = path.resolve(argv[++i]);
        } else if (argv[i].startsWith('--')) {
            fail(`unknown option ${argv[i]}`);
        } else {
            outDir = path.resolve(argv[i]);
        }
    }
    return { outDir, modulesDir };
}

function writeFile(outDir, relative, data) {
    const target = path.join(outDir, relative);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, data);
}

function fontFaceRules() {
    const rules = [];
    for (const f of fontFamilies) {
        for (const weight of fontWeights) {
            rules.push(`@font-face {
  font-family: '${f.family}';
  font-style: normal;
  font-display: swap;
  font-weight: ${weight};
  src: url(${f.stem}-latin-${weight}-normal.woff2) format('woff2');
  unicode-range: ${latinRange};
}
`);
        }
    }
    return `/* Embedded web fonts (SIL Open Font License 1.1, see the *-OFL.txt files beside this one). */\n${rules.join('\n')}`;
}

export async function build(outDir, modulesDir) {
    const missing = [...pageEntries.map((e) => e.source), ...copiedDocuments]
        .filter((p) => !fs.existsSync(path.join(here, p)));
    if (missing.length > 0)
        fail(`missing page source(s): ${missing.join(', ')} (under ${here})`);
    if (!fs.existsSync(path.join(modulesDir, 'esbuild')))
        fail(`no esbuild under ${modulesDir}; run "npm ci" in webui/ first`);

    const requireModule = createRequire(path.join(modulesDir, 'noop.js'));
    const esbuild = requireModule('esbuild');

    // A fresh folder each time, so nothing stale is embedded.
    fs.rmSync(outDir, { recursive: true, force: true });
    fs.mkdirSync(outDir, { recursive: true });

    for (const entry of pageEntries) {
        const result = await esbuild.build({
            entryPoints: [path.join(here, entry.source)],
            outfile: path.join(outDir, entry.output),
            bundle: true,
            format: 'iife',
            platform: 'browser',
            target: 'es2020',
            jsx: 'transform',
            jsxFactory: 'React.createElement',
            jsxFragment: 'React.Fragment',
            legalComments: 'inline',
            minify: false,
            sourcemap: false,
            logLevel: 'warning',
            absWorkingDir: here,
        }).catch(() => null);
        if (!result) fail(`could not compile ${entry.source}`);
    }

    for (const doc of copiedDocuments)
        writeFile(outDir, doc, fs.readFileSync(path.join(here, doc)));

    for (const v of vendorDocuments)
        writeFile(outDir, v.output, fs.readFileSync(path.join(modulesDir, v.module)));

    for (const f of fontFamilies) {
        const packageDir = path.join(modulesDir, f.package);
        for (const weight of fontWeights) {
            const name = `${f.stem}-latin-${weight}-normal.woff2`;
            writeFile(outDir, `fonts/${name}`, fs.readFileSync(path.join(packageDir, 'files', name)));
        }
        writeFile(outDir, `fonts/${f.licence}`, fs.readFileSync(path.join(packageDir, 'LICENSE')));
    }
    writeFile(outDir, 'fonts/fonts.css', fontFaceRules());
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const { outDir, modulesDir } = parseArgs(process.argv.slice(2));
    await build(outDir, modulesDir);
}
