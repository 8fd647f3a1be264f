package android.webkit;
public class WebSettings {
    public boolean javaScript, domStorage, database, gestureForMedia = true, fileAccess = true, contentAccess = true;
    public void setJavaScriptEnabled(boolean b) { javaScript = b; }
    public void setDomStorageEnabled(boolean b) { domStorage = b; }
    public void setDatabaseEnabled(boolean b) { database = b; }
    public void setMediaPlaybackRequiresUserGesture(boolean b) { gestureForMedia = b; }
    public void setAllowFileAccess(boolean b) { fileAccess = b; }
    public void setAllowContentAccess(boolean b) { contentAccess = b; }
}
