package com.duskward.game;

import android.app.Activity;
import android.app.AlertDialog;
import android.content.ActivityNotFoundException;
import android.content.DialogInterface;
import android.content.Intent;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.view.DisplayCutout;
import android.view.View;
import android.view.Window;
import android.view.WindowInsets;
import android.view.WindowManager;
import android.webkit.ValueCallback;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import android.webkit.WebSettings;
import android.webkit.WebView;
import android.webkit.WebViewClient;
import java.io.IOException;
import java.io.InputStream;

/** The game: its web build full screen in a WebView, served from the app's own files. */
public class GameActivity extends Activity {
    static final long POLL_MS = 1000;
    static final int IMMERSIVE = View.SYSTEM_UI_FLAG_IMMERSIVE_STICKY | View.SYSTEM_UI_FLAG_FULLSCREEN
            | View.SYSTEM_UI_FLAG_HIDE_NAVIGATION | View.SYSTEM_UI_FLAG_LAYOUT_STABLE
            | View.SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION | View.SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN;

    WebView web;
    private AssetHandler assets;
    private boolean resumed, screenOn;
    // The display cutout's safe insets, in device pixels.
    private final int[] safe = new int[4];

    private final Runnable poll = new Runnable() {
        @Override
        public void run() {
            if (web == null) return;
            web.evaluateJavascript(Page.poll(safe[0], safe[1], safe[2], safe[3]), new ValueCallback<String>() {
                @Override
                public void onReceiveValue(String value) { pageState(Page.unquote(value)); }
            });
            if (resumed) web.postDelayed(this, POLL_MS);
        }
    };

    @Override
    protected void onCreate(Bundle saved) {
        super.onCreate(saved);
        if (Build.VERSION.SDK_INT >= 28) Api28.drawUnderCutout(getWindow());
        assets = new AssetHandler(new AssetHandler.Files() {
            @Override
            public InputStream open(String path) throws IOException { return getAssets().open(path); }
        });
        web = new WebView(this);
        web.setBackgroundColor(0xff000000);
        WebSettings s = web.getSettings();
        s.setJavaScriptEnabled(true);
        s.setDomStorageEnabled(true);  // and with it IndexedDB, where the save lives
        s.setDatabaseEnabled(true);
        s.setMediaPlaybackRequiresUserGesture(false);
        s.setAllowFileAccess(false);
        s.setAllowContentAccess(false);
        web.setWebViewClient(new Client());
        web.setOnApplyWindowInsetsListener(new View.OnApplyWindowInsetsListener() {
            @Override
            public WindowInsets onApplyWindowInsets(View v, WindowInsets insets) {
                if (Build.VERSION.SDK_INT >= 28) Api28.safeInsets(insets, safe);
                return insets;
            }
        });
        setContentView(web);
        immersive();
        // The app has no service worker: an asset handler cannot serve its fetches.
        web.loadUrl(AssetHandler.START + "?offline=0");
    }

    @Override
    protected void onResume() {
        super.onResume();
        resumed = true;
        web.onResume();
        web.evaluateJavascript(Page.visibility(false), null);
        immersive();
        web.removeCallbacks(poll);
        web.post(poll);
    }

    @Override
    protected void onPause() {
        // The page pauses the match and stores the save while it still runs.
        web.evaluateJavascript(Page.visibility(true), null);
        web.onPause();
        resumed = false;
        web.removeCallbacks(poll);
        keepScreenOn(false);
        super.onPause();
    }

    @Override
    protected void onDestroy() {
        if (web != null) {
            web.removeCallbacks(poll);
            web.destroy();
            web = null;
        }
        super.onDestroy();
    }

    @Override
    public void onWindowFocusChanged(boolean hasFocus) {
        super.onWindowFocusChanged(hasFocus);
        if (hasFocus) immersive();  // bars shown by a swipe or a dialog go away again
    }

    @Override
    public void onBackPressed() {
        web.evaluateJavascript(Page.BACK, new ValueCallback<String>() {
            @Override
            public void onReceiveValue(String value) {
                String what = Page.unquote(value);
                if (what.equals("ask")) askToLeave();
                else if (!what.equals("game")) finish();
            }
        });
    }

    void askToLeave() {
        new AlertDialog.Builder(this)
            .setMessage("Leave Duskward?")
            .setPositiveButton("Leave", new DialogInterface.OnClickListener() {
                @Override
                public void onClick(DialogInterface d, int which) { finish(); }
            })
            .setNegativeButton("Stay", null)
            .show();
    }

    void pageState(String state) {
        if (Page.ended(state)) {
            finish();  // the game's own Quit: the page has stored the save
            return;
        }
        keepScreenOn(resumed && Page.inMatch(state));
    }

    private void keepScreenOn(boolean on) {
        if (on == screenOn) return;
        screenOn = on;
        Window w = getWindow();
        if (on) w.addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
        else w.clearFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
    }

    private void immersive() { getWindow().getDecorView().setSystemUiVisibility(IMMERSIVE); }

    private final class Client extends WebViewClient {
        @Override
        public WebResourceResponse shouldInterceptRequest(WebView view, WebResourceRequest request) {
            return assets.handle(request.getMethod(), request.getUrl().toString());
        }

        @Override
        public boolean shouldOverrideUrlLoading(WebView view, WebResourceRequest request) {
            Uri url = request.getUrl();
            if (AssetHandler.HOST.equals(url.getHost())) return false;
            // Anything else (the store page) opens in the phone's browser, not in the game.
            try {
                startActivity(new Intent(Intent.ACTION_VIEW, url));
            } catch (ActivityNotFoundException e) {
                // no browser: stay in the game
            }
            return true;
        }
    }

    /** Calls made only where the system is API 28 or newer. */
    static final class Api28 {
        private Api28() {}

        static void drawUnderCutout(Window w) {
            WindowManager.LayoutParams p = w.getAttributes();
            p.layoutInDisplayCutoutMode = WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES;
            w.setAttributes(p);
        }

        static void safeInsets(WindowInsets insets, int[] out) {
            DisplayCutout c = insets.getDisplayCutout();
            out[0] = c == null ? 0 : c.getSafeInsetLeft();
            out[1] = c == null ? 0 : c.getSafeInsetTop();
            out[2] = c == null ? 0 : c.getSafeInsetRight();
            out[3] = c == null ? 0 : c.getSafeInsetBottom();
        }
    }
}
