package com.duskward.game;

import android.app.AlertDialog;
import android.content.Intent;
import android.net.Uri;
import android.os.Build;
import android.view.DisplayCutout;
import android.view.WindowInsets;
import android.view.WindowManager;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import android.webkit.WebView;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/** The Activity and its request handler on the JVM, against small stand-ins for the platform. */
public final class AppTest {
    private static int failed, passed;

    private static void check(boolean ok, String what) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAIL  " + what);
        }
    }

    static String body(WebResourceResponse r) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        InputStream in = r.getData();
        byte[] buf = new byte[4096];
        for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        return new String(out.toByteArray(), StandardCharsets.UTF_8);
    }

    static final String O = "https://" + AssetHandler.HOST;

    static void requestHandler() throws IOException {
        final GameActivity a = new GameActivity();
        a.assetManager.files.put("assets/index.html", "<!doctype html>".getBytes(StandardCharsets.UTF_8));
        a.assetManager.files.put("assets/duskward.wasm", new byte[] {0, 'a', 's', 'm'});
        a.assetManager.files.put("assets/duskward.js", "var Module;".getBytes(StandardCharsets.UTF_8));
        a.assetManager.files.put("assets/duskward.data", new byte[] {1, 2, 3});
        a.assetManager.files.put("assets/icon-192.png", new byte[] {(byte) 0x89, 'P', 'N', 'G'});
        a.assetManager.files.put("AndroidManifest.xml", new byte[] {3});
        a.assetManager.files.put("classes.dex", new byte[] {4});
        a.onCreate(null);
        // method, address -> status, type, encoding, body (status 0: left to the WebView)
        Object[][] table = {
            {"GET", O + "/assets/duskward.wasm", 200, "application/wasm", null, "\0asm"},
            {"GET", O + "/assets/duskward.js", 200, "text/javascript", "utf-8", "var Module;"},
            {"GET", O + "/assets/duskward.data", 200, "application/octet-stream", null, "\1\2\3"},
            {"GET", O + "/assets/index.html?offline=0", 200, "text/html", "utf-8", "<!doctype html>"},
            {"GET", O + "/assets/", 200, "text/html", "utf-8", "<!doctype html>"},
            {"HEAD", O + "/assets/icon-192.png", 200, "image/png", null, null},
            {"GET", O + "/assets/sw.js", 404, "text/plain", "utf-8", "not found\n"},
            {"GET", O + "/assets/missing/", 404, "text/plain", "utf-8", null},
            {"GET", O + "/index.html", 404, "text/plain", "utf-8", null},
            {"GET", O + "/assets/../AndroidManifest.xml", 404, "text/plain", "utf-8", null},
            {"GET", O + "/assets/%2e%2e/classes.dex", 404, "text/plain", "utf-8", null},
            {"GET", O + "/assets//index.html", 404, "text/plain", "utf-8", null},
            {"POST", O + "/assets/index.html", 405, "text/plain", "utf-8", null},
            {"GET", "https://scores.example.org/assets/index.html", 0, null, null, null},
            {"GET", "http://" + AssetHandler.HOST + "/assets/index.html", 0, null, null, null},
            {"GET", O + ":8443/assets/index.html", 0, null, null, null},
            {"GET", "not a url at all", 0, null, null, null},
        };
        for (final Object[] row : table) {
            WebResourceRequest req = new WebResourceRequest() {
                public Uri getUrl() { return Uri.parse(((String) row[1]).replace(" ", "%20")); }
                public String getMethod() { return (String) row[0]; }
            };
            // Through the WebView's client, as the WebView asks.
            WebResourceResponse r = a.web.client.shouldInterceptRequest(a.web, req);
            String what = row[0] + " " + row[1];
            int status = (Integer) row[2];
            if (status == 0) {
                check(r == null, what + ": left to the WebView");
                continue;
            }
            if (r == null) {
                check(false, what + ": no response");
                continue;
            }
            check(r.getStatusCode() == status, what + ": status " + r.getStatusCode() + ", not " + status);
            check(r.getMimeType().equals(row[3]), what + ": type " + r.getMimeType() + ", not " + row[3]);
            check(row[4] == null ? r.getEncoding() == null : row[4].equals(r.getEncoding()), what + ": encoding " + r.getEncoding());
            if (row[5] != null) check(body(r).equals(row[5]), what + ": body '" + body(r) + "'");
        }
    }

    static final class ScriptedPage implements WebView.Page {
        String back = "\"game\"", state = "\"|intro\"";
        public String answer(String script) {
            if (script.equals(Page.BACK)) return back;
            if (script.contains("d.ended?'ended'")) return state;
            return null;
        }
    }

    static List<String> scripts(WebView w) {
        List<String> out = new ArrayList<>();
        for (String e : w.events) out.add(e.startsWith("js:") ? "js" : e);
        return out;
    }

    static void runPosted(WebView w) {
        List<Runnable> now = new ArrayList<>(w.posted);
        w.posted.clear();
        for (Runnable r : now) r.run();
    }

    static void lifecycle() {
        Build.VERSION.SDK_INT = 24;
        GameActivity a = new GameActivity();
        a.onCreate(null);
        WebView w = a.web;
        ScriptedPage page = new ScriptedPage();
        w.page = page;
        check(w.events.contains("load:" + AssetHandler.START + "?offline=0"), "the page loads from the app's origin without its service worker: " + w.events);
        check(w.settings.javaScript && w.settings.domStorage && !w.settings.gestureForMedia, "scripts, storage and sound are on");
        check(!w.settings.fileAccess && !w.settings.contentAccess, "the page reaches no files of the phone");
        check((a.window.decor.systemUi & GameActivity.IMMERSIVE) == GameActivity.IMMERSIVE, "the game is full screen");
        check(a.window.attributes.layoutInDisplayCutoutMode == 0, "below API 28 the cutout mode is left alone");

        // Pause and resume reach the page: hidden before the WebView stops, visible once it runs.
        w.events.clear();
        a.onResume();
        check(scripts(w).equals(java.util.Arrays.asList("resume", "js")), "resume: the WebView runs, then the page is told: " + scripts(w));
        check(w.events.get(1).equals("js:" + Page.visibility(false)), "resume tells the page it is visible");
        runPosted(w);  // the first poll: a match keeps the screen on
        page.state = "\"|wave0\"";
        runPosted(w);
        check((a.window.flags & WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON) != 0, "the screen stays on in a match");
        check(!w.posted.isEmpty(), "the page is asked again while the app runs");
        w.events.clear();
        a.onPause();
        check(scripts(w).equals(java.util.Arrays.asList("js", "pause")), "pause: the page is told, then the WebView stops: " + scripts(w));
        check(w.events.get(0).equals("js:" + Page.visibility(true)), "pause tells the page it is hidden");
        check((a.window.flags & WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON) == 0, "the screen may sleep in the background");
        check(w.posted.isEmpty(), "no asking the page in the background");
        a.onResume();
        page.state = "\"|menu\"";
        runPosted(w);
        check((a.window.flags & WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON) == 0, "the screen may sleep at the menu");

        // Back: the game's own step back in a match, a question at the menu.
        AlertDialog.shown = null;
        page.back = "\"game\"";
        a.onBackPressed();
        check(!a.finished && AlertDialog.shown == null, "Back in a match stays in the game (its pause menu)");
        page.back = "\"ask\"";
        a.onBackPressed();
        check(!a.finished && AlertDialog.shown != null && "Leave Duskward?".contentEquals(AlertDialog.shown.message),
              "Back at the menu asks before leaving");
        if (AlertDialog.shown != null) {
            check(AlertDialog.shown.onNegative == null, "Stay just closes the question");
            AlertDialog.shown.onPositive.onClick(AlertDialog.shown, -1);
            check(a.finished, "Leave leaves");
        }
        GameActivity b = new GameActivity();
        b.onCreate(null);
        b.web.page = new ScriptedPage();
        ((ScriptedPage) b.web.page).back = "\"leave\"";
        b.onBackPressed();
        check(b.finished, "Back before the game runs leaves at once");
        GameActivity c = new GameActivity();
        c.onCreate(null);
        ScriptedPage cp = new ScriptedPage();
        c.web.page = cp;
        c.onResume();
        cp.state = "\"ended|menu\"";
        runPosted(c.web);
        check(c.finished, "the game's own Quit closes the app");

        // Other addresses open outside the game; the game's own stay.
        WebResourceRequest store = new WebResourceRequest() {
            public Uri getUrl() { return Uri.parse("https://store.example.org/duskward"); }
            public String getMethod() { return "GET"; }
        };
        WebResourceRequest own = new WebResourceRequest() {
            public Uri getUrl() { return Uri.parse(AssetHandler.START); }
            public String getMethod() { return "GET"; }
        };
        check(c.web.client.shouldOverrideUrlLoading(c.web, store) && c.started.size() == 1
              && c.started.get(0).action.equals(Intent.ACTION_VIEW), "another site opens in the browser");
        check(!c.web.client.shouldOverrideUrlLoading(c.web, own) && c.started.size() == 1, "the game's pages stay in the game");
    }

    static void cutout() {
        Build.VERSION.SDK_INT = 28;
        GameActivity a = new GameActivity();
        a.onCreate(null);
        check(a.window.attributes.layoutInDisplayCutoutMode == WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES,
              "from API 28 the game draws under the cutout");
        a.web.insetsListener.onApplyWindowInsets(a.web, new WindowInsets(new DisplayCutout(96, 0, 0, 0)));
        a.onResume();
        a.web.events.clear();
        runPosted(a.web);
        check(a.web.events.size() == 1 && a.web.events.get(0).equals("js:" + Page.poll(96, 0, 0, 0)),
              "the cutout's safe insets go to the page: " + a.web.events);
        a.web.insetsListener.onApplyWindowInsets(a.web, new WindowInsets(null));
        a.web.events.clear();
        runPosted(a.web);
        check(a.web.events.get(0).equals("js:" + Page.poll(0, 0, 0, 0)), "no cutout, no insets");
        Build.VERSION.SDK_INT = 24;
    }

    public static void main(String[] args) throws Exception {
        requestHandler();
        lifecycle();
        cutout();
        System.out.println("app on the JVM: " + passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
