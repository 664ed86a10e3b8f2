#pragma once

// The page object put into every page at document start: window.__JUCE__.backend with
// emitEvent, addEventListener and removeEventListener. Page events go to the helper as
// JSON text through the "tesselBridge" message channel; the helper hands native events
// back through the hidden __tesselDeliver, one call per event, in the order they came.
// A listener that throws does not keep the others from running.
inline constexpr const char* pageBridgeScript = R"JS(
(function () {
    "use strict";
    if (window.__JUCE__ && window.__JUCE__.backend)
        return;

    var channel = window.webkit.messageHandlers.tesselBridge;
    var listeners = new Map();
    var nextId = 1;

    function emitEvent (name, payload) {
        var message = { name: String (name) };
        if (payload !== undefined)
            message.payload = payload;
        channel.postMessage (JSON.stringify (message));
    }

    function removeEventListener (token) {
        if (! Array.isArray (token))
            return;
        var forName = listeners.get (token[0]);
        if (forName)
            forName.delete (token[1]);
    }

    function addEventListener (name, fn) {
        var key = String (name);
        if (! listeners.has (key))
            listeners.set (key, new Map());
        var id = nextId++;
        listeners.get (key).set (id, fn);
        var token = [key, id];
        Object.defineProperty (token, "remove", { value: function () { removeEventListener (token); } });
        return token;
    }

    function deliver (text) {
        var message = JSON.parse (text);
        var forName = listeners.get (message.name);
        if (! forName)
            return;
        Array.from (forName.values()).forEach (function (fn) {
            try { fn (message.payload); }
            catch (e) { setTimeout (function () { throw e; }, 0); }
        });
    }

    var backend = { emitEvent: emitEvent, addEventListener: addEventListener, removeEventListener: removeEventListener };
    Object.defineProperty (backend, "__tesselDeliver", { value: deliver });
    window.__JUCE__ = { backend: backend, initialisationData: {} };
}) ();
)JS";
