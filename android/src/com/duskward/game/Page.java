package com.duskward.game;

import java.util.regex.Pattern;

/** What the app says to the game's page, and reads back from it. */
final class Page {
    private Page() {}

    // The page's own test for a match scene: the screen stays on only there.
    private static final Pattern MATCH = Pattern.compile("wave\\d+|gameplay|gameplayzombie");

    // Back: "leave" while no game runs, "ask" at the menu, else the game's own
    // Escape (the pause menu in a match, a step back elsewhere).
    static final String BACK =
        "(function(){var d=window.duskward;if(!d||!d.ready||d.ended)return 'leave';"
        + "if(d.scene==='menu')return 'ask';Module._dw_web_key(27);return 'game';})()";

    // The app going to the background and back, as the page sees a tab do it;
    // the sound stops and starts with it.
    static String visibility(boolean hidden) {
        return "(function(h){try{if(h){Object.defineProperty(document,'visibilityState',{value:'hidden',configurable:true});"
            + "Object.defineProperty(document,'hidden',{value:true,configurable:true});}"
            + "else{delete document.visibilityState;delete document.hidden;}}catch(e){}"
            + "document.dispatchEvent(new Event('visibilitychange'));"
            + "var a=window.Module&&Module.SDL2&&Module.SDL2.audioContext;"
            + "if(a){if(h)a.suspend();else a.resume();}return h?'hidden':'visible';})(" + hidden + ")";
    }

    // The game's state for the app ("ended|scene"), handing the cutout's safe
    // insets (device pixels) to the game once it is ready, in its canvas's pixels.
    static String poll(int left, int top, int right, int bottom) {
        return "(function(s){var d=window.duskward;if(!d)return '|';"
            + "var f=window.Module&&Module._duskward_set_safe_area,c=document.getElementById('canvas');"
            + "if(f&&d.ready&&c&&c.clientWidth&&window.duskwardSafeArea!==s.join()){"
            + "var k=c.width/c.clientWidth/(window.devicePixelRatio||1);"
            + "f(Math.round(s[0]*k),Math.round(s[1]*k),Math.round(s[2]*k),Math.round(s[3]*k));"
            + "window.duskwardSafeArea=s.join();}"
            + "return (d.ended?'ended':'')+'|'+d.scene;})([" + left + "," + top + "," + right + "," + bottom + "])";
    }

    /** A string the WebView gives back from a script: JSON text, or "null". */
    static String unquote(String json) {
        if (json == null || json.length() < 2 || json.charAt(0) != '"') return "";
        return json.substring(1, json.length() - 1).replace("\\\"", "\"").replace("\\\\", "\\");
    }

    static boolean ended(String state) { return state.startsWith("ended|"); }

    static boolean inMatch(String state) {
        int bar = state.indexOf('|');
        return bar >= 0 && MATCH.matcher(state.substring(bar + 1)).matches();
    }
}
