package android.app;
import android.content.Context;
import android.content.Intent;
import android.content.res.AssetManager;
import android.os.Bundle;
import android.view.View;
import android.view.Window;
import java.util.ArrayList;
import java.util.List;
public class Activity extends Context {
    public final Window window = new Window();
    public final AssetManager assetManager = new AssetManager();
    public final List<Intent> started = new ArrayList<>();
    public View content;
    public boolean finished;
    protected void onCreate(Bundle saved) {}
    protected void onResume() {}
    protected void onPause() {}
    protected void onDestroy() {}
    public void onWindowFocusChanged(boolean hasFocus) {}
    public void onBackPressed() { finish(); }
    public Window getWindow() { return window; }
    public void setContentView(View v) { content = v; }
    public void finish() { finished = true; }
    public AssetManager getAssets() { return assetManager; }
    public void startActivity(Intent i) { started.add(i); }
}
